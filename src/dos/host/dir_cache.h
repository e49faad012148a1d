// The DOS forms of the names in held host folders, one listing per folder,
// read once. Where the host can watch a folder (inotify), every change to it
// by any process reaches the listing as it happens, so a listing is always
// current without another look at the folder; elsewhere a listing is kept
// while the folder's change stamp (mtime and ctime with nanoseconds, and its
// inode) stays the same. The machine's own creates, deletes and renames
// update a listing in place, so a run over n files in a folder reads it once
// instead of n times.
#pragma once

#include <pthread.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/folder_stamps.h"
#include "dos/form_index.h"
#include "dos/host/held_folder.h"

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

// A look at a folder or a name that failed for another reason than a missing
// name (a device error, no descriptor left, a file where a folder is meant:
// ENOTDIR) is noted, so that the machine
// names the host's error instead of taking the name for one that is not
// there. TakeLookError gives the last one noted since it was last taken (0:
// none) and forgets it.
void NoteLookError(int err);
int PeekLookError();
int TakeLookError();

class DirCache {
 public:
  // `watch` false keeps every listing by its stamp alone, as on a host that
  // cannot watch folders.
  explicit DirCache(bool watch = true);
  ~DirCache();
  DirCache(const DirCache&) = delete;
  DirCache& operator=(const DirCache&) = delete;

  // DOS form to the host names that have it, in byte order.
  using Names = FormIndex<std::string>;
  using Listing = Names::Listing;

  // The listing of a held folder, read again when the folder has changed.
  // Null with errno set when the folder cannot be read. `stamp` as for
  // Lookup.
  const Listing* Get(const HeldFolder& folder, const DirStamp* stamp = nullptr);
  // The host name that a DOS form stands for in a folder: an exact byte
  // match first, otherwise the first in byte order. Empty when none;
  // *err is the errno when the folder cannot be read (0 otherwise).
  // `stamp` is the folder's stamp if it was read earlier in the same
  // machine call; `entry` gets the lstat of the name found.
  std::string Lookup(const HeldFolder& folder, const std::string& form, int* err,
                     const DirStamp* stamp = nullptr, struct stat* entry = nullptr);
  // The host name of the folder that a DOS form names inside `folder`, as
  // Lookup finds it and a directory (links followed); its stat goes to
  // *child. *parent is `folder`'s stamp if read earlier in this call, and is
  // filled in when it is read here. Empty when there is no such folder.
  std::string LookupFolder(const HeldFolder& folder, const std::string& form,
                           std::optional<DirStamp>& parent, struct stat& child);
  // After the machine's own change in a folder.
  void Added(const HeldFolder& folder, const std::string& host_name);
  void Removed(const HeldFolder& folder, const std::string& host_name);

  // The name a form stands for within one listing entry.
  static std::string Chosen(const std::string& form, const Names::Hosts& hosts) {
    return Names::Chosen(form, hosts);
  }

  // How many times a folder was read (for tests and benchmarks).
  uint64_t reads() const { return reads_; }
  // Whether the folder's listing is watched, so that it needs no stamp.
  bool Watched(const HeldFolder& folder) const;

 private:
  struct Entry {
    DirStamp stamp;
    Names listing;
    // Read so soon after the folder's last change that a further change
    // within the same clock tick would leave the stamp as it is: a name
    // not found is looked for again.
    bool racy = false;
    int watch = -1;  // the inotify watch that keeps it current; -1: none
  };
  using Key = std::pair<uint64_t, uint64_t>;  // the folder's device and inode
  static Key KeyOf(const HeldFolder& folder) { return {folder.dev, folder.ino}; }
  Entry* Fresh(const HeldFolder& folder, bool force, const DirStamp* stamp = nullptr);
  void Touch(const HeldFolder& folder);
  // Applies the changes the host has told of since the last call.
  void Drain();
  // For a watched folder: the host names of a form in its current listing
  // (empty when none), `watched` true. Empty and false when it is not
  // watched.
  Names::Hosts WatchedHosts(const HeldFolder& folder, const std::string& form, bool& watched);
  void Forget(std::map<Key, Entry>::iterator it);
  // The folder's entry, found once for a run of calls on the same folder:
  // the last one found is kept while no entry has been erased since.
  std::map<Key, Entry>::iterator Find(const HeldFolder& folder);
  void Erase(std::map<Key, Entry>::iterator it);

  // The machine's own changes to watched listings since the last drain, in
  // the order made: the host tells of each again. A drain whose news begins
  // with exactly these leaves them out, as the listings hold them already;
  // news of anything else first applies them again in their place.
  struct Echo {
    int watch = -1;
    bool added = false;
    std::string name;
  };
  void Expect(int watch, bool added, const std::string& name);
  void ApplyEchoes(size_t count);
  std::vector<Echo> echoes_;
  bool echoes_lost_ = false;  // more changes than kept: none is left out

  // Moves on with every change to any listing (news read, the machine's own
  // change, a reading, an entry forgotten).
  uint64_t changes_ = 0;
  // The last form a watched listing did not hold, while changes_ stays: the
  // probe asks for the same free name more than once.
  Key free_folder_{};
  std::string free_form_;
  uint64_t free_changes_ = UINT64_MAX;

  std::map<Key, Entry> folders_;
  std::map<Key, Entry>::iterator last_ = folders_.end();
  uint64_t erased_ = 0;         // entries erased so far
  uint64_t last_erased_ = 0;    // erased_ when last_ was found
  std::map<int, Key> watches_;  // inotify watch to folder
  int notify_ = -1;             // the inotify descriptor; -1: the host cannot watch
  // The host signals news on it to the thread owner_ (see Drain); drained_
  // is the count of signals when it was last read to the end.
  bool signalled_ = false;
  pthread_t owner_{};
  uint64_t drained_ = 0;
  uint64_t reads_ = 0;
};

}  // namespace dos::host
