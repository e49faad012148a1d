// The stamps of the folders read during one machine call, so that a call
// that resolves two paths (a rename) reads the folders they share once.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace dos {

template <class Folder, class Stamp>
class FolderStamps {
 public:
  std::optional<Stamp> Find(const Folder& folder) const {
    for (const auto& [f, stamp] : seen_) {
      if (f == &folder) return stamp;
    }
    return std::nullopt;
  }
  void Put(const Folder& folder, const Stamp& stamp) {
    for (auto& [f, s] : seen_) {
      if (f == &folder) {
        s = stamp;
        return;
      }
    }
    seen_.emplace_back(&folder, stamp);
  }

 private:
  std::vector<std::pair<const Folder*, Stamp>> seen_;
};

}  // namespace dos
