// The sweep of what gone runs left in a folder, written once over a host's
// primitives: the pending records of their copies (settled first: they tell
// which bodies were published), then their hidden bodies. Which run is gone
// is the host's judgement (MakerOf); a name whose maker may live elsewhere
// is judged by its lock, and only where the folder's locks reach every host.
// The host gives FirstSweep (a folder the run holds, not yet swept), ListLeft
// (the names beginning with kHiddenPrefix), ThisBoot and RunAlive (its boot
// as its names carry it, and whether a run of its processes lives),
// LocksReachByFileSystem, and the primitives of a name left behind that
// DrivePending uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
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

// The maker of a run as its hidden names carry it. A name that carries a
// boot id ("<boot>.<pid>.<start>.<n>") is locked by its maker for its life:
// the lock tells, on this host or (where locks reach) another. Older names
// (and those of hosts without a boot id), "<pid>.<start>", are judged by
// this host's processes.
template <class Host>
Maker MakerOfRun(std::string_view run) {
  std::vector<std::string_view> parts;
  for (size_t at = 0; at < run.size();) {
    const size_t dot = std::min(run.find('.', at), run.size());
    parts.push_back(run.substr(at, dot - at));
    at = dot + 1;
  }
  if (parts.size() >= 3) {
    const std::string boot = Host::ThisBoot();
    return !boot.empty() && parts[0] == boot ? Maker::kHere : Maker::kElsewhere;
  }
  if (parts.size() != 2 || parts[0].empty()) return Maker::kAlive;
  return Host::RunAlive(parts[0], parts[1]) ? Maker::kAlive : Maker::kGone;
}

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
    // One reading of the folder serves both: a body the records' settling
    // removed is no longer there to open.
    const std::vector<std::string> left = host_.ListLeft(folder);
    host_.records.Settle(folder, LeftBehind(left, folder, &PendingNameRun));
    // Every body is locked by its maker for its life: one whose lock another
    // holds is live work, whatever its maker's pid says here (a run in another
    // PID namespace).
    for (const std::string& name : LeftBehind(left, folder, &HiddenNameRun)) {
      const intptr_t body = host_.OpenLeft(folder, name);
      if (body == -1) continue;
      if (!host_.HeldByOther(body)) host_.RemoveName(folder, name);
      host_.CloseRecord(body);
    }
  }

 private:
  // The names of `left` (the folder's) that `run_of` finds made by other
  // runs which may be gone (a lock on each then tells): of this host, or of
  // another where the folder's locks reach every host.
  std::vector<std::string> LeftBehind(const std::vector<std::string>& left, const Folder& folder,
                                      bool (*run_of)(std::string_view, std::string&)) {
    std::vector<std::string> names;
    std::string maker;
    for (const std::string& name : left) {
      if (!run_of(name, maker) || maker == host_.run) continue;
      const Maker of = MakerOfRun<Host>(maker);
      if (of == Maker::kAlive) continue;
      // One of another host only where the folder's locks reach every host,
      // so that a lock had proves its maker gone.
      if (of == Maker::kElsewhere) {
        auto known = locks_reach_.find(folder);
        if (known == locks_reach_.end()) {
          known = locks_reach_.emplace(folder, LocksReachEveryHost(folder)).first;
        }
        if (!known->second) continue;
      }
      names.push_back(name);
    }
    return names;
  }

  // Whether a lock that can be had in the folder proves its holder gone on
  // every host that may write there. Where the folder's file system does
  // not tell, two descriptors of one hidden file of the run's own do: a lock
  // through the one must shut the other out (a sweep takes the file should
  // a kill leave it).
  bool LocksReachEveryHost(const Folder& folder) {
    if (const std::optional<bool> known = host_.LocksReachByFileSystem(folder)) return *known;
    const std::string name = HiddenName(host_.run, ++host_.hidden_count);
    intptr_t locked = -1;
    if (host_.MakeRecordFile(folder, name, locked) != 0) return false;
    const intptr_t other = host_.OpenLeft(folder, name);
    const bool reach = other != -1 && host_.HeldByOther(other);
    host_.RemoveName(folder, name);
    if (other != -1) host_.CloseRecord(other);
    host_.CloseRecord(locked);
    return reach;
  }

  Host& host_;
  // Per folder: whether its locks reach every host, so that a lock had
  // proves the maker of a file of another host gone.
  std::map<Folder, bool> locks_reach_;
};

}  // namespace dos
