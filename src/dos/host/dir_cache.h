// The DOS forms of the names in host directories, one listing per folder,
// read once and kept while the folder's change stamp (mtime and ctime with
// nanoseconds, and its inode) stays the same. The machine's own creates,
// deletes and renames update a listing in place, so a run over n files in a
// folder reads it once instead of n times.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos::host {

struct DirStamp {
  timespec mtime{};
  timespec ctime{};
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const DirStamp& o) const;
  static DirStamp Of(const struct stat& st);
};

// The folder stamps read during one machine call, so that a call that
// resolves two paths (a rename) reads the folders they share once.
class CallStamps {
 public:
  std::optional<DirStamp> Find(const std::string& folder) const;
  void Put(const std::string& folder, const DirStamp& stamp);

 private:
  std::vector<std::pair<std::string, DirStamp>> seen_;
};

class DirCache {
 public:
  // DOS form to the host names that have it, in byte order.
  using Listing = std::map<std::string, std::vector<std::string>>;

  // The listing of a host folder, read again when the folder has changed.
  // Null with errno set when the folder cannot be read. `stamp` as for
  // Lookup.
  const Listing* Get(const std::string& folder, const DirStamp* stamp = nullptr);
  // The host name that a DOS form stands for in a folder: an exact byte
  // match first, otherwise the first in byte order. Empty when none;
  // *err is the errno when the folder cannot be read (0 otherwise).
  // `stamp` is the folder's stamp if it was read earlier in the same
  // machine call; `entry` gets the lstat of the name found.
  std::string Lookup(const std::string& folder, const std::string& form, int* err,
                     const DirStamp* stamp = nullptr, struct stat* entry = nullptr);
  // The host name of the folder that a DOS form names inside `folder`, as
  // Lookup finds it and a directory (links followed); its stamp goes to
  // *child. *parent is `folder`'s stamp if read earlier in this call, and
  // is filled in when it is read here. Empty when there is no such folder.
  std::string LookupFolder(const std::string& folder, const std::string& form,
                           std::optional<DirStamp>& parent, DirStamp& child);
  // After the machine's own change in a folder.
  void Added(const std::string& folder, const std::string& host_name);
  void Removed(const std::string& folder, const std::string& host_name);
  // Forgets a folder's listing (a name it gave was gone).
  void Forget(const std::string& folder);

  // The name a form stands for within one listing entry.
  static const std::string& Chosen(const std::string& form, const std::vector<std::string>& hosts);

  // How many times a folder was read (for tests and benchmarks).
  uint64_t reads() const { return reads_; }

 private:
  struct Entry {
    DirStamp stamp;
    Listing listing;
    // Read so soon after the folder's last change that a further change
    // within the same clock tick would leave the stamp as it is: a name
    // not found is looked for again.
    bool racy = false;
  };
  Entry* Fresh(const std::string& folder, bool force, const DirStamp* stamp = nullptr);
  void Touch(const std::string& folder);

  std::unordered_map<std::string, Entry> folders_;
  uint64_t reads_ = 0;
};

// Joins a host folder and a name with one slash.
std::string JoinHost(const std::string& folder, const std::string& name);

}  // namespace dos::host
