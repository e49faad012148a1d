// The rules of a folder's hold over a host held in memory: the hold file's
// lock taken without waiting, made again when a run ending meanwhile removed
// the file, asked again after a stale answer a bounded number of times; and
// the holds let go with each hold file removed while its lock is still had.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/folder_hold.h"

namespace {

using dos::Locking;

// A hold file whose opens and locks answer as scripted: each open gives the
// next handle (none once `openable` is false), each lock the next answer
// (kHad once the script is spent), each name check the next answer (true
// once spent).
struct ScriptedFolder {
  bool openable = true;
  std::deque<Locking> locks;
  std::deque<bool> names;
  int next = 1;
  std::vector<std::string> calls;

  Locking Take(std::optional<int>& file) {
    const auto open = [&]() -> std::optional<int> {
      calls.push_back("open");
      if (!openable) return std::nullopt;
      return next++;
    };
    const auto lock = [&](int h) {
      calls.push_back("lock " + std::to_string(h));
      if (locks.empty()) return Locking::kHad;
      const Locking answer = locks.front();
      locks.pop_front();
      return answer;
    };
    const auto named = [&](int h) {
      calls.push_back("named " + std::to_string(h));
      if (names.empty()) return true;
      const bool answer = names.front();
      names.pop_front();
      return answer;
    };
    const auto refresh = [&] { calls.push_back("refresh"); };
    const auto close = [&](int h) { calls.push_back("close " + std::to_string(h)); };
    return dos::LockHoldFile(file, open, lock, named, refresh, close);
  }
};

TEST(FolderHold, TheHoldFileIsLockedByTheRule) {
  struct Case {
    const char* what;
    bool openable;
    std::deque<Locking> locks;
    std::deque<bool> names;
    Locking result;
    std::optional<int> file;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"had at once", true, {}, {}, Locking::kHad, 1, {"open", "lock 1", "named 1"}},
      {"another run holds it",
       true,
       {Locking::kTaken},
       {},
       Locking::kTaken,
       std::nullopt,
       {"open", "lock 1", "close 1"}},
      {"a folder that takes no hold file: the folder's lock alone holds",
       false,
       {},
       {},
       Locking::kNone,
       std::nullopt,
       {"open"}},
      {"a file system without such locks",
       true,
       {Locking::kNone},
       {},
       Locking::kNone,
       std::nullopt,
       {"open", "lock 1", "close 1"}},
      {"removed by a run that ended meanwhile: made again",
       true,
       {},
       {false},
       Locking::kHad,
       2,
       {"open", "lock 1", "named 1", "close 1", "open", "lock 2", "named 2"}},
      {"a stale name: the folder read afresh and the lock asked again",
       true,
       {Locking::kStale},
       {},
       Locking::kHad,
       2,
       {"open", "lock 1", "close 1", "refresh", "open", "lock 2", "named 2"}},
      {"stale every time: given up after five tries, never held without the lock",
       true,
       {Locking::kStale, Locking::kStale, Locking::kStale, Locking::kStale, Locking::kStale,
        Locking::kHad},
       {},
       Locking::kStale,
       std::nullopt,
       {"open",    "lock 1",  "close 1", "refresh", "open",    "lock 2", "close 2",
        "refresh", "open",    "lock 3",  "close 3", "refresh", "open",   "lock 4",
        "close 4", "refresh", "open",    "lock 5",  "close 5", "refresh"}},
      {"never the locked file under the name: no hold file",
       true,
       {},
       {false, false, false, false, false},
       Locking::kNone,
       std::nullopt,
       {"open",    "lock 1",  "named 1", "close 1", "open",    "lock 2", "named 2",
        "close 2", "open",    "lock 3",  "named 3", "close 3", "open",   "lock 4",
        "named 4", "close 4", "open",    "lock 5",  "named 5", "close 5"}},
  };
  for (const Case& c : cases) {
    ScriptedFolder folder;
    folder.openable = c.openable;
    folder.locks = c.locks;
    folder.names = c.names;
    std::optional<int> file;
    EXPECT_EQ(folder.Take(file), c.result) << c.what;
    EXPECT_EQ(file, c.file) << c.what;
    EXPECT_EQ(folder.calls, c.calls) << c.what;
  }
}

TEST(FolderHold, HoldsGoWithTheirHoldFilesRemovedWhileLocked) {
  dos::FolderHolds<int, int, std::string> holds;
  EXPECT_FALSE(holds.Has(7));
  holds.Add(7, {70, 71, "/spool/in"});
  holds.Add(8, {80, std::nullopt, "/spool/out"});
  EXPECT_TRUE(holds.Has(7));
  EXPECT_EQ(holds.count(8), 1u);

  std::vector<std::string> calls;
  holds.LetGo([&](const auto& hold) { calls.push_back("remove in " + hold.where); },
              [&](int h) { calls.push_back("close " + std::to_string(h)); });
  EXPECT_EQ(calls,
            (std::vector<std::string>{"remove in /spool/in", "close 71", "close 70", "close 80"}));
  EXPECT_FALSE(holds.Has(7));
  EXPECT_FALSE(holds.Has(8));
}

}  // namespace
