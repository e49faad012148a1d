// The folders a machine holds for the run, by host path. Each folder is
// opened once and kept with its identity, so that later paths through it
// ask nothing of the host. A folder found replaced on the host is opened
// afresh; the old record stays for whatever still points at it (open files,
// made files), and the generation moves on, so that every walk kept before
// is walked again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace dos {

// `Record` has a member `path` (its host path, a `Text`).
template <class Text, class Record>
class HeldFolders {
 public:
  // The record held under a host path; null when none is.
  Record* Find(const Text& path) const {
    auto it = held_.find(path);
    return it == held_.end() ? nullptr : it->second.get();
  }

  // The record of the folder at `path`: the one held already when
  // `same(record)` says it is still that folder, else the record `open()`
  // gives (a std::unique_ptr<Record>, null when the folder cannot be opened
  // as that folder), which then replaces it.
  template <class Same, class Open>
  Record* Hold(const Text& path, Same&& same, Open&& open) {
    auto it = held_.find(path);
    if (it != held_.end() && same(*it->second)) return it->second.get();
    std::unique_ptr<Record> folder = open();
    if (!folder) return nullptr;
    Record* held = folder.get();
    if (it != held_.end()) {
      // Replaced on the host: the old record stays for whatever points at it.
      ++generation_;
      retired_.push_back(std::move(it->second));
      it->second = std::move(folder);
    } else {
      held_.emplace(path, std::move(folder));
    }
    return held;
  }

  // The folder's path names another folder now (it was renamed or replaced):
  // the record stays for whatever points at it, and the path is held afresh
  // when it is next walked.
  void Forget(const Record& folder) {
    ++generation_;
    auto held = held_.find(folder.path);
    if (held != held_.end() && held->second.get() == &folder) {
      retired_.push_back(std::move(held->second));
      held_.erase(held);
    }
  }

  uint64_t generation() const { return generation_; }

  // Every record, held or retired (to close them at the end).
  template <class Each>
  void ForEach(Each&& each) {
    for (auto& [path, folder] : held_) each(*folder);
    for (auto& folder : retired_) each(*folder);
  }

 private:
  std::map<Text, std::unique_ptr<Record>> held_;
  std::vector<std::unique_ptr<Record>> retired_;
  uint64_t generation_ = 0;
};

}  // namespace dos
