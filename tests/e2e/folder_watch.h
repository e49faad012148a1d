// Someone else in the destination while the program runs: a watcher that
// records, through inotify, everything that happens to each name in a folder
// (and the size a name has the moment it appears), and optionally a consumer
// that takes every file the moment it appears, by renaming it away or by
// reading and deleting it. Both run on a thread of their own from Start to
// Stop; Stop reads what the host still has queued, so nothing that happened
// before it is missed.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class FolderWatch {
 public:
  enum class Consume : uint8_t {
    kNone,  // only watch
    kTake,  // every other file renamed into `taken`, the rest read and deleted
  };
  // What happened to one name.
  struct Name {
    int appeared = 0;                 // created, linked or moved in
    int removed = 0;                  // deleted or moved out (by someone other than the consumer)
    int changed = 0;                  // written or its attributes changed after it appeared
    std::vector<int64_t> sizes_seen;  // its size each time it appeared (-1: gone already)
  };

  // Watches `folder`; a consumer puts what it renames into `taken` (a folder
  // on the same file system).
  explicit FolderWatch(std::string folder, Consume consume = Consume::kNone,
                       std::string taken = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  void Start();
  void Stop();

  // By name, after Stop.
  const std::map<std::string, Name>& names() const { return names_; }
  // What the consumer took, by name: the bytes it read (each time it took
  // that name).
  const std::map<std::string, std::vector<std::string>>& received() const { return received_; }
  // Whether the host's queue overflowed (then the record is incomplete).
  bool overflowed() const { return overflowed_; }

 private:
  void Loop();
  // Reads what is queued; false when nothing was.
  bool ReadEvents();
  void Take(const std::string& name);

  std::string folder_;
  Consume consume_;
  std::string taken_;
  int notify_ = -1;
  int dir_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::map<std::string, Name> names_;
  std::map<std::string, std::vector<std::string>> received_;
  // Names the consumer itself moved or deleted, whose removal is its own.
  std::map<std::string, int> own_removals_;
  uint64_t taken_count_ = 0;
  bool overflowed_ = false;
};

}  // namespace e2e
