// A watching host's news of its folders, and the echoes in it of the
// machine's own changes. The host tells again of every change the machine
// makes in a watched folder, whose listing holds it already; the changes are
// kept, in the order made, until the news is next read. News that begins with
// exactly these leaves them out; news of anything else before them has them
// applied again in their place, as their news would have been.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// One piece of a watching host's news: a name made in or taken away from a
// watched folder, the folder itself going, the watch dropped (the folder
// went), changes lost, or anything else.
struct ListingNews {
  enum Kind : uint8_t { kAdded, kRemoved, kFolderGone, kWatchGone, kLost, kOther };
  int watch = -1;
  Kind kind = kOther;
  std::string_view name;  // kAdded and kRemoved: the host name; good until the next read
};

class ListingEchoes {
 public:
  // One of the machine's own changes: a name of the folder of `watch` made
  // (`added`) or taken away.
  struct Change {
    int watch = -1;
    bool added = false;
    std::string name;
  };

  void Expect(int watch, bool added, const std::string& name) {
    constexpr size_t kMost = 64;
    if (lost_) return;
    if (changes_.size() == kMost) {
      // More changes than kept: none is left out.
      lost_ = true;
      changes_.clear();
      return;
    }
    changes_.push_back(Change{watch, added, name});
  }

  // A reading of the news: Begin, Skip for each piece in the order read,
  // End. `again(change)` applies a change left out again.
  void Begin() {
    skipping_ = !lost_ && !changes_.empty();
    echoed_ = 0;
  }
  // Whether the news is the echo of the next change, to be left out.
  template <class Again>
  bool Skip(const ListingNews& news, Again&& again) {
    if (!skipping_) return false;
    if (echoed_ < changes_.size() && IsEcho(news, changes_[echoed_])) {
      ++echoed_;
      return true;
    }
    // Something else came first: the changes left out so far are applied
    // again before it.
    skipping_ = false;
    for (size_t i = 0; i < echoed_; ++i) again(changes_[i]);
    return false;
  }
  template <class Again>
  void End(Again&& again) {
    // Only a whole match leaves the listings as they are: news that held
    // some of the changes but not the rest applies those again too.
    if (skipping_ && echoed_ < changes_.size()) {
      for (size_t i = 0; i < echoed_; ++i) again(changes_[i]);
    }
    changes_.clear();
    lost_ = false;
  }

 private:
  static bool IsEcho(const ListingNews& news, const Change& change) {
    return news.watch == change.watch &&
           news.kind == (change.added ? ListingNews::kAdded : ListingNews::kRemoved) &&
           !news.name.empty() && news.name == change.name;
  }

  std::vector<Change> changes_;
  bool lost_ = false;
  bool skipping_ = false;
  size_t echoed_ = 0;
};

}  // namespace dos
