// Holding a folder for the run, so that two runs never work on one folder at
// once: the rules every host keeps, over the locks the host has. A folder is
// held once however often it is asked for, by a lock on the folder itself
// and, where the folder takes one, by a lock on a hidden hold file in it,
// which a shared file system carries to its other clients. A hold file that
// a killed run left behind is unlocked, and the next run takes it over; the
// file is removed when the run lets its holds go.
#pragma once

#include <map>
#include <optional>
#include <utility>

namespace dos {

// The hidden file whose lock holds a folder; it has no DOS form, and no
// sweep takes it for a body.
inline constexpr const char kHoldFileName[] = ".tarnwick-hold";

// What a lock taken without waiting came to.
enum class Locking {
  kHad,    // the lock is the run's
  kTaken,  // another holds it
  kStale,  // the name stands for a file that is gone (another client replaced it)
  kNone,   // the file system keeps no such lock: the folder's own lock alone holds
};

// Locks the folder's hold file. The host gives:
//   open()       std::optional<Handle>: the hold file, made when missing;
//                none where the folder takes no such file (one this user
//                may only read)
//   lock(file)   Locking: the file's lock, without waiting
//   named(file)  bool: the hold file's name still names the locked file
//   refresh()    reads the folder's names afresh
//   close(file)
// The name must still name the locked file: one that a run ending meanwhile
// removed is made again. A stale answer comes from a client of a shared
// file system that kept the name of a file another client has replaced
// since: the folder is read afresh and the lock asked of the file the name
// holds now, five times at most; holding without the lock would let a run
// of another host in. `file` gets the locked file when the result is kHad.
template <class Handle, class Open, class Lock, class Named, class Refresh, class Close>
Locking LockHoldFile(std::optional<Handle>& file, Open&& open, Lock&& lock, Named&& named,
                     Refresh&& refresh, Close&& close) {
  constexpr int kAttempts = 5;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::optional<Handle> opened = open();
    if (!opened) return Locking::kNone;
    const Locking locked = lock(*opened);
    if (locked != Locking::kHad) {
      close(*opened);
      if (locked != Locking::kStale) return locked;
      refresh();
      if (attempt + 1 < kAttempts) continue;
      return Locking::kStale;
    }
    if (named(*opened)) {
      file = opened;
      return Locking::kHad;
    }
    close(*opened);
  }
  return Locking::kNone;
}

// The folders a run holds, by their identity on the host: each with the
// lock on the folder itself, the locked hold file where there is one, and
// where the folder is (`Where`, as the host names it).
template <class Identity, class Handle, class Where>
class FolderHolds {
 public:
  struct Hold {
    Handle folder;
    std::optional<Handle> file;
    Where where;
  };

  // Held already by this run: one hold is enough.
  bool Has(const Identity& identity) const { return holds_.count(identity) != 0; }
  size_t count(const Identity& identity) const { return holds_.count(identity); }
  void Add(const Identity& identity, Hold hold) { holds_.emplace(identity, std::move(hold)); }

  // Lets every hold go. A hold file is removed while its lock is still had
  // (`remove(hold)`), then its lock and the folder's go (`close(handle)`): a
  // run that opened the file meanwhile finds, once it has the lock, that the
  // name no longer names it, and makes the file again.
  template <class Remove, class Close>
  void LetGo(Remove&& remove, Close&& close) {
    for (auto& [identity, hold] : holds_) {
      if (hold.file) {
        remove(hold);
        close(*hold.file);
      }
      close(hold.folder);
    }
    holds_.clear();
  }

 private:
  std::map<Identity, Hold> holds_;
};

}  // namespace dos
