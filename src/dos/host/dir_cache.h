// The folder listings of the POSIX machine: the listings written once for
// every host (dos/folder_listings.h) over this host's primitives. A folder is
// held open (HeldFolder) and looked at through its descriptor; it is kept
// current by inotify where the host lets it be watched, and otherwise by its
// change stamp (mtime and ctime with nanoseconds, and its inode).
#pragma once

#include <pthread.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/folder_listings.h"
#include "dos/folder_stamps.h"
#include "dos/form_index.h"
#include "dos/host/held_folder.h"
#include "dos/host/news_ring.h"

namespace dos::host {

struct DirStamp {
  timespec mtime{};
  timespec ctime{};
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const DirStamp& o) const;
  static DirStamp Of(const struct stat& st);
};

// The folder stamps read during one machine call.
using CallStamps = FolderStamps<HeldFolder, DirStamp>;

// The primitives of the listings on this host.
class PosixFolders {
 public:
  using Folder = HeldFolder;
  using Key = std::pair<uint64_t, uint64_t>;  // the folder's device and inode
  using Stamp = DirStamp;
  using Time = int64_t;  // nanoseconds of the real-time clock
  using Name = std::string;
  using Text = std::string;
  using Info = struct stat;
  using Code = int;  // errno
  // Names differ by case: a look at a name finds that name alone.
  static constexpr bool kExactLooks = true;
  static constexpr bool kWatches = true;

  // `watch` false keeps every listing by its stamp alone, as on a host that
  // cannot watch folders.
  explicit PosixFolders(bool watch);
  ~PosixFolders();
  PosixFolders(const PosixFolders&) = delete;
  PosixFolders& operator=(const PosixFolders&) = delete;

  static Key KeyOf(const HeldFolder& folder) { return {folder.dev, folder.ino}; }
  static bool IsLookError(int err);
  static bool SameStamp(const DirStamp& a, const DirStamp& b) { return a == b; }
  static bool FormOf(std::string_view host_name, std::string& form, std::string& name);
  static std::string TextOf(std::string&& name) { return std::move(name); }

  int ReadStamp(const HeldFolder& folder, DirStamp& stamp);
  Time Now();
  bool Racy(const DirStamp& stamp, Time read_at);
  int ReadNames(const HeldFolder& folder, FormIndex<std::string>& listing);
  // lstat of a name; `entry` may be null.
  int Look(const HeldFolder& folder, const std::string& name, struct stat* entry);
  // stat of a name, links followed, that must be a folder (ENOTDIR otherwise).
  int LookFolder(const HeldFolder& folder, const std::string& name, struct stat& child);

  // The watch: inotify.
  bool CanWatch() const { return notify_ >= 0; }
  int Watch(const HeldFolder& folder);
  void Unwatch(int watch);
  // Whether there may be news to read.
  bool AnyNews();
  // Reads what the host has queued into `news`; true when a further read
  // may find more.
  bool ReadNews(std::vector<ListingNews>& news);

 private:
  int notify_ = -1;  // the inotify descriptor; -1: the host cannot watch
  // The host tells the thread owner_ of news on it (see AnyNews): through
  // ring_ where it gives io_uring, by a signal otherwise; drained_ is the
  // count of signals when it was last read to the end.
  bool told_ = false;
  pthread_t owner_{};
  NewsRing ring_;
  uint64_t drained_ = 0;
  alignas(8) char buffer_[16384];
};

}  // namespace dos::host

// Made once, in dir_cache.cpp.
extern template class dos::FolderListings<dos::host::PosixFolders>;

namespace dos::host {

class DirCache : public FolderListings<PosixFolders> {
 public:
  explicit DirCache(bool watch = true) : FolderListings(watch) {}
  // The listing of a held folder, read again when the folder has changed.
  // Null with errno set when the folder cannot be read. `stamp` as for
  // Lookup.
  const Listing* Get(const HeldFolder& folder, const DirStamp* stamp = nullptr);
};

inline void NoteLookError(int err) { DirCache::NoteLookError(err); }
inline int PeekLookError() { return DirCache::PeekLookError(); }
inline int TakeLookError() { return DirCache::TakeLookError(); }

}  // namespace dos::host
