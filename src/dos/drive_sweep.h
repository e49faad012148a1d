// The sweep of what gone runs left in a folder, written once over a host's
// primitives: the pending records of their copies (settled first: they tell
// which bodies were published), then their hidden bodies. Which run is gone
// is the host's judgement (MakerOf); a name whose maker may live elsewhere
// is judged by its lock, and only where the folder's locks reach every host.
// The host gives FirstSweep (a folder the run holds, not yet swept), ListLeft
// (the names beginning with kHiddenPrefix), MakerOf, LocksReachEveryHost and
// the primitives of a name left behind that DrivePending uses.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dos/hidden_name.h"

namespace dos {

// Of the run that made a hidden name: alive or gone by this host's
// processes; of this host, where its lock on the file tells; or of another
// host (or boot), where the lock tells only if the folder's locks reach
// every host.
enum class Maker { kAlive, kGone, kHere, kElsewhere };

template <class Host, class Folder>
class DriveSweep {
 public:
  explicit DriveSweep(Host& host) : host_(host) {}
  DriveSweep(const DriveSweep&) = delete;
  DriveSweep& operator=(const DriveSweep&) = delete;

  // Once per folder, and only where the host says the folder is the run's
  // (FirstSweep): another run's bodies in a folder it does not hold may be
  // that run's live work.
  void Sweep(const Folder& folder) {
    if (!host_.FirstSweep(folder)) return;
    host_.records.Settle(folder, LeftBehind(folder, &PendingNameRun));
    // Every body is locked by its maker for its life: one whose lock another
    // holds is live work, whatever its maker's pid says here (a run in another
    // PID namespace).
    for (const std::string& name : LeftBehind(folder, &HiddenNameRun)) {
      const intptr_t body = host_.OpenLeft(folder, name);
      if (body == -1) continue;
      if (!host_.HeldByOther(body)) host_.RemoveName(folder, name);
      host_.CloseRecord(body);
    }
  }

 private:
  // The names in the folder that `run_of` finds made by other runs which
  // may be gone (a lock on each then tells): of this host, or of another
  // where the folder's locks reach every host.
  std::vector<std::string> LeftBehind(const Folder& folder,
                                      bool (*run_of)(std::string_view, std::string&)) {
    std::vector<std::string> names;
    std::string maker;
    for (std::string& name : host_.ListLeft(folder)) {
      if (!run_of(name, maker) || maker == host_.run) continue;
      const Maker of = host_.MakerOf(maker);
      if (of == Maker::kAlive) continue;
      // One of another host only where the folder's locks reach every host,
      // so that a lock had proves its maker gone.
      if (of == Maker::kElsewhere) {
        auto known = locks_reach_.find(folder);
        if (known == locks_reach_.end()) {
          const std::string test = HiddenName(host_.run, ++host_.hidden_count);
          known = locks_reach_.emplace(folder, host_.LocksReachEveryHost(folder, test)).first;
        }
        if (!known->second) continue;
      }
      names.push_back(std::move(name));
    }
    return names;
  }

  Host& host_;
  // Per folder: whether its locks reach every host, so that a lock had
  // proves the maker of a file of another host gone.
  std::map<Folder, bool> locks_reach_;
};

}  // namespace dos
