// A FUSE folder for real (bindfs): a host folder mounted again at another
// path through a file system that refuses nameless files (O_TMPFILE) and
// the no-replace rename, while hard links work, so that the machine's
// fallback for publishing is what runs there. Mounting needs /dev/fuse,
// bindfs and the right to mount; where any is missing the folder says why
// and the test skips.
#pragma once

#include <string>

namespace tw_test {

class FuseFolder {
 public:
  // Mounts `under` (an existing folder) at `at` (an existing empty folder).
  FuseFolder(const std::string& under, const std::string& at);
  ~FuseFolder();  // unmounts
  FuseFolder(const FuseFolder&) = delete;
  FuseFolder& operator=(const FuseFolder&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted.
  const std::string& why_not() const { return why_not_; }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace tw_test
