// The DOS forms of the names in host directories, one listing per folder,
// read once and kept while the folder's change stamp (mtime and ctime with
// nanoseconds, and its inode) stays the same. The machine's own creates,
// deletes and renames update a listing in place, so a run over n files in a
// folder reads it once instead of n times.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dos::host {

struct DirStamp {
  timespec mtime{};
  timespec ctime{};
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const DirStamp& o) const;
};

class DirCache {
 public:
  // DOS form to the host names that have it, in byte order.
  using Listing = std::map<std::string, std::vector<std::string>>;

  // The listing of a host folder, read again when the folder has changed.
  // Null with errno set when the folder cannot be read.
  const Listing* Get(const std::string& folder);
  // The host name that a DOS form stands for in a folder: an exact byte
  // match first, otherwise the first in byte order. Empty when none;
  // *err is the errno when the folder cannot be read (0 otherwise).
  std::string Lookup(const std::string& folder, const std::string& form, int* err);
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
  Entry* Fresh(const std::string& folder, bool force);
  void Touch(const std::string& folder);

  std::unordered_map<std::string, Entry> folders_;
  uint64_t reads_ = 0;
};

// Joins a host folder and a name with one slash.
std::string JoinHost(const std::string& folder, const std::string& name);

}  // namespace dos::host
