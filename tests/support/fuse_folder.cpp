#include "support/fuse_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "support/child_process.h"
#include "support/wait.h"

namespace tw_test {
namespace {

constexpr const char* kBindfs = "/usr/bin/bindfs";

// Runs a program to its end, its output to the null device: its exit status,
// or -1.
int RunQuietly(const std::string& binary, const std::vector<std::string>& args) {
  ChildSpec child;
  child.binary = binary;
  child.args = args;
  child.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  child.stdout_fd = null_fd;
  child.stderr_fd = null_fd;
  child.timeout_seconds = 30;
  const pid_t pid = StartChild(child);
  if (null_fd >= 0) ::close(null_fd);
  return WaitChild(pid).exit_status;
}

// Whether a folder is the root of a mount other than its parent's.
bool MountedAt(const std::string& at) {
  struct stat self;
  struct stat parent;
  return ::stat(at.c_str(), &self) == 0 && ::stat((at + "/..").c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

}  // namespace

FuseFolder::FuseFolder(const std::string& under, const std::string& at) : at_(at) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not_ = "no usable /dev/fuse";
    return;
  }
  if (::access(kBindfs, X_OK) != 0) {
    why_not_ = "bindfs is not installed";
    return;
  }
  // bindfs goes into the background once the mount stands.
  const int status = RunQuietly(kBindfs, {under, at});
  if (status != 0 || !WaitUntil([&] { return MountedAt(at); }, 10)) {
    why_not_ = "bindfs could not mount (exit status " + std::to_string(status) + ")";
    return;
  }
  mounted_ = true;
}

FuseFolder::~FuseFolder() {
  if (!mounted_) return;
  for (int attempt = 0; attempt < 50 && MountedAt(at_); ++attempt) {
    if (RunQuietly("/bin/umount", {at_}) == 0) break;
    if (RunQuietly("/bin/fusermount3", {"-u", at_}) == 0) break;
    if (RunQuietly("/bin/fusermount", {"-u", at_}) == 0) break;
    ::usleep(100'000);  // busy a moment longer
  }
}

}  // namespace tw_test
