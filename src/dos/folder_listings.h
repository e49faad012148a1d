// The DOS forms of the names in a machine's host folders, one listing per
// folder, read once, for every host. A listing is kept while the folder's
// stamp stays the same; where the host can watch a folder, every change to
// it by any process reaches the listing as it happens, so a watched listing
// is always current without another look at the folder. The machine's own
// creates, deletes and renames update a listing in place, so a run over n
// files in a folder reads it once instead of n times.
//
// The host part gives the primitives: read a folder's stamp and its names,
// whether a stamp is racy, look at one name, and, where it watches, add and
// drop a watch and read the host's news of watched folders. Its types:
//   Folder, Key (KeyOf a folder), Stamp (SameStamp), Time (Now, Racy),
//   Name (kept in the listing), Text (a host name as the machine passes it:
//   FormOf, TextOf), Info (what a look at a name gives), Code (the host's
//   error, 0 for none; IsLookError).
//   kExactLooks: a look at a name finds that name byte for byte (a host of
//   names told apart by case), so the exact name needs no listing.
//   kWatches: the host can watch folders (CanWatch, Watch, Unwatch, AnyNews,
//   ReadNews).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/form_index.h"
#include "dos/listing_echoes.h"

namespace dos {

template <class Host>
class FolderListings {
 public:
  using Folder = typename Host::Folder;
  using Key = typename Host::Key;
  using Stamp = typename Host::Stamp;
  using Name = typename Host::Name;
  using Text = typename Host::Text;
  using Info = typename Host::Info;
  using Code = typename Host::Code;
  // DOS form to the host names that have it, in byte order.
  using Names = FormIndex<Name>;
  using Listing = typename Names::Listing;

  template <class... Args>
  explicit FolderListings(Args&&... args) : host_(std::forward<Args>(args)...) {}
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  // A look at a folder or a name that failed for another reason than a
  // missing name (a device error, no descriptor left, a file where a folder
  // is meant) is noted, so that the machine names the host's error instead
  // of taking the name for one that is not there. TakeLookError gives the
  // last one noted in this thread since it was last taken (0: none) and
  // forgets it.
  static void NoteLookError(Code err) {
    if (Host::IsLookError(err)) LookError() = err;
  }
  static Code PeekLookError() { return LookError(); }
  static Code TakeLookError() { return std::exchange(LookError(), Code{}); }

  // The listing of a folder, read again when the folder has changed. Null
  // with *error set when the folder cannot be read. `stamp` as for Lookup.
  const Listing* Get(const Folder& folder, Code* error = nullptr, const Stamp* stamp = nullptr);

  // The host name that a DOS form stands for in a folder: an exact byte
  // match first, otherwise the first in byte order. Empty when none; *err
  // is the host's error when the folder cannot be read (0 otherwise).
  // `stamp` is the folder's stamp if it was read earlier in the same machine
  // call; `entry` gets the look at the name found.
  Text Lookup(const Folder& folder, const std::string& form, Code* err,
              const Stamp* stamp = nullptr, Info* entry = nullptr);

  // The host name of the folder that a DOS form names inside `folder`, as
  // Lookup finds it and a folder (links followed); the look at it goes to
  // *child. *parent is `folder`'s stamp if read earlier in this call, and is
  // filled in when it is read here. Empty when there is no such folder.
  Text LookupFolder(const Folder& folder, const std::string& form, std::optional<Stamp>& parent,
                    Info& child);

  // After the machine's own change in a folder.
  void Added(const Folder& folder, const Text& host_name) { Changed(folder, host_name, true); }
  void Removed(const Folder& folder, const Text& host_name) { Changed(folder, host_name, false); }

  // The name a form stands for within one listing entry.
  static Name Chosen(const std::string& form, const typename Names::Hosts& hosts) {
    return Names::Chosen(form, hosts);
  }

  // How many times a folder was read (for tests and benchmarks).
  uint64_t reads() const { return reads_; }
  // Whether the folder's listing is watched, so that it needs no stamp.
  bool Watched(const Folder& folder) const {
    auto it = folders_.find(Host::KeyOf(folder));
    return it != folders_.end() && it->second.watch >= 0;
  }

 private:
  struct Entry {
    Stamp stamp{};
    Names listing;
    // Read so soon after the folder's last change that a further change
    // within the same tick of the stamp would leave it as it is: a name not
    // found is looked for again.
    bool racy = false;
    int watch = -1;  // the host's watch that keeps it current; -1: none
  };
  using Entries = std::map<Key, Entry>;

  static Code& LookError() {
    static thread_local Code err{};
    return err;
  }

  static bool HasExact(const Names& listing, const std::string& form) {
    const typename Names::Hosts hosts = listing.Find(form);
    return hosts && hosts.exact();
  }
  // A name of the machine's own change, or one the host told of.
  template <class T>
  static void AddName(Names& listing, const T& host_name) {
    std::string form;
    Name name;
    if (Host::FormOf(host_name, form, name)) listing.Add(form, std::move(name));
  }
  template <class T>
  static void RemoveName(Names& listing, const T& host_name) {
    std::string form;
    Name name;
    if (Host::FormOf(host_name, form, name)) listing.Remove(form, NameBytes(name));
  }

  // A look at one name, its failure noted.
  bool Look(const Folder& folder, const Name& name, Info* entry) {
    const Code code = host_.Look(folder, name, entry);
    if (code) NoteLookError(code);
    return !code;
  }
  bool LookFolder(const Folder& folder, const Name& name, Info& child) {
    const Code code = host_.LookFolder(folder, name, child);
    if (code) NoteLookError(code);
    return !code;
  }

  // The folder's entry, found once for a run of calls on the same folder:
  // the last one found is kept while no entry has been erased since.
  typename Entries::iterator Find(const Folder& folder);
  void Erase(typename Entries::iterator it);
  void Forget(typename Entries::iterator it);

  // The listing of a folder, current: read again when its stamp has moved
  // (or `force`). Null with `code` set when it cannot be read.
  Entry* Fresh(const Folder& folder, bool force, const Stamp* known, Code& code);

  // After the machine's own change to an unwatched folder: the folder's new
  // stamp is its listing's own. A folder that cannot be looked at is
  // forgotten.
  void Touch(const Folder& folder);
  // The machine's own change to a folder's listing, if it has one.
  void Changed(const Folder& folder, const Text& host_name, bool added);

  // For a watched folder: the host names of a form in its current listing
  // (empty when none), `watched` true. Empty and false when it is not
  // watched.
  typename Names::Hosts WatchedHosts(const Folder& folder, const std::string& form, bool& watched);

  // A change of the machine's own, left out of the news, applied again.
  void ApplyAgain(const ListingEchoes::Change& change);

  // Applies the changes the host has told of since the last call.
  void Drain();
  void Apply(const ListingNews& news);

  Host host_;
  Entries folders_;
  typename Entries::iterator last_ = folders_.end();
  uint64_t erased_ = 0;       // entries erased so far
  uint64_t last_erased_ = 0;  // erased_ when last_ was found
  uint64_t reads_ = 0;

  // Moves on with every change to any listing (news read, the machine's own
  // change, a reading, an entry forgotten).
  uint64_t changes_ = 0;
  // The last form a watched listing did not hold, while changes_ stays: the
  // probe asks for the same free name more than once.
  Key free_folder_{};
  std::string free_form_;
  uint64_t free_changes_ = UINT64_MAX;

  std::map<int, Key> watches_;  // the host's watch to its folder
  ListingEchoes echoes_;        // the machine's own changes since the news was last read
  std::vector<ListingNews> news_;
};

template <class Host>
auto FolderListings<Host>::Get(const Folder& folder, Code* error, const Stamp* stamp)
    -> const Listing* {
  Code code{};
  Entry* e = Fresh(folder, false, stamp, code);
  if (e && e->racy) e = Fresh(folder, true, nullptr, code);
  if (error) *error = code;
  return e ? &e->listing.sorted() : nullptr;
}

template <class Host>
auto FolderListings<Host>::Lookup(const Folder& folder, const std::string& form, Code* err,
                                  const Stamp* stamp, Info* entry) -> Text {
  if (err) *err = Code{};
  if constexpr (Host::kWatches) {
    // The free name asked last is free still while no listing has changed
    // since, news included.
    if (free_changes_ == changes_ && free_folder_ == Host::KeyOf(folder) && free_form_ == form) {
      Drain();
      if (free_changes_ == changes_) return {};
    }
    // A watched listing is current: it alone says whether the name is
    // there, and the look at the name found gives its entry.
    bool watched = false;
    if (const typename Names::Hosts hosts = WatchedHosts(folder, form, watched)) {
      Name chosen = Chosen(form, hosts);
      if (Look(folder, chosen, entry)) return Host::TextOf(std::move(chosen));
      return {};
    }
    if (watched) return {};
  }
  // The exact name needs no listing.
  if constexpr (Host::kExactLooks) {
    if (Look(folder, form, entry)) return form;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    Code code{};
    Entry* e = Fresh(folder, attempt > 0, stamp, code);
    if (!e) {
      if (err) *err = code;
      return {};
    }
    const typename Names::Hosts hosts = e->listing.Find(form);
    if (!hosts) {
      if (e->racy && attempt == 0) continue;
      return {};
    }
    Name chosen = Chosen(form, hosts);
    if (Look(folder, chosen, entry)) return Host::TextOf(std::move(chosen));
    // Gone behind the listing's back: read the folder again.
  }
  return {};
}

template <class Host>
auto FolderListings<Host>::LookupFolder(const Folder& folder, const std::string& form,
                                        std::optional<Stamp>& parent, Info& child) -> Text {
  if constexpr (Host::kWatches) {
    bool watched = false;
    if (const typename Names::Hosts hosts = WatchedHosts(folder, form, watched)) {
      Name chosen = Chosen(form, hosts);
      return LookFolder(folder, chosen, child) ? Host::TextOf(std::move(chosen)) : Text();
    }
    if (watched) return {};
  }
  auto it = Find(folder);
  if (it == folders_.end() || HasExact(it->second.listing, form)) {
    // The exact name wins whatever else the folder holds; one look both
    // finds it and shows that it is a folder.
    if (LookFolder(folder, form, child)) return form;
  } else {
    // A listing that is still the folder's own says which name wins; that
    // name is then confirmed by the same look that shows it is a folder.
    if (!parent) {
      Stamp s;
      if (const Code code = host_.ReadStamp(folder, s)) {
        NoteLookError(code);
      } else {
        parent = s;
      }
    }
    Entry& e = it->second;
    if (parent && Host::SameStamp(e.stamp, *parent) && !e.racy) {
      if (const typename Names::Hosts hosts = e.listing.Find(form)) {
        Name chosen = Chosen(form, hosts);
        if (LookFolder(folder, chosen, child)) return Host::TextOf(std::move(chosen));
      }
    }
  }
  // Every other case the long way: the name as Lookup finds it, and a folder.
  Text host = Lookup(folder, form, nullptr, parent ? &*parent : nullptr);
  if (host.empty() || !LookFolder(folder, host, child)) return {};
  return host;
}

template <class Host>
auto FolderListings<Host>::Find(const Folder& folder) -> typename Entries::iterator {
  const auto& key = Host::KeyOf(folder);
  if (last_ != folders_.end() && last_erased_ == erased_ && last_->first == key) return last_;
  last_ = folders_.find(key);
  last_erased_ = erased_;
  return last_;
}

template <class Host>
void FolderListings<Host>::Erase(typename Entries::iterator it) {
  ++erased_;
  ++changes_;
  folders_.erase(it);
}

template <class Host>
void FolderListings<Host>::Forget(typename Entries::iterator it) {
  if constexpr (Host::kWatches) {
    if (it->second.watch >= 0) {
      host_.Unwatch(it->second.watch);
      watches_.erase(it->second.watch);
    }
  }
  Erase(it);
}

template <class Host>
auto FolderListings<Host>::Fresh(const Folder& folder, bool force, const Stamp* known, Code& code)
    -> Entry* {
  if constexpr (Host::kWatches) {
    auto watched = Find(folder);
    if (watched != folders_.end() && watched->second.watch >= 0) {
      // A watched listing is current once the host's news is in.
      Drain();
      watched = Find(folder);
      if (watched != folders_.end()) return &watched->second;
    }
  }
  Stamp stamp{};
  if (known && !force) {
    stamp = *known;
  } else if ((code = host_.ReadStamp(folder, stamp))) {
    NoteLookError(code);
    if (auto gone = Find(folder); gone != folders_.end()) Erase(gone);
    return nullptr;
  }
  auto it = Find(folder);
  if (it != folders_.end() && !force && Host::SameStamp(it->second.stamp, stamp)) {
    return &it->second;
  }

  // The watch comes before the reading, so that no change falls between
  // them; a change the reading already shows is told again, harmlessly.
  int watch = -1;
  if constexpr (Host::kWatches) {
    if (host_.CanWatch()) watch = host_.Watch(folder);
  }
  const auto now = host_.Now();
  Entry entry;
  entry.stamp = stamp;
  if ((code = host_.ReadNames(folder, entry.listing))) {
    NoteLookError(code);
    if constexpr (Host::kWatches) {
      if (watch >= 0) host_.Unwatch(watch);
    }
    if (auto gone = Find(folder); gone != folders_.end()) Forget(gone);
    return nullptr;
  }
  ++reads_;
  // A second look is taken once; after it the folder's own stamp is
  // trusted, so that a run of the machine's own changes (each of which
  // leaves a fresh stamp) does not read the folder again every time.
  entry.racy = watch < 0 && !force && host_.Racy(stamp, now);
  entry.watch = watch;
  ++changes_;
  Entry& slot = folders_[Host::KeyOf(folder)];
  if constexpr (Host::kWatches) {
    if (slot.watch >= 0 && slot.watch != watch) watches_.erase(slot.watch);
  }
  slot = std::move(entry);
  slot.listing.Finish();
  if constexpr (Host::kWatches) {
    if (watch >= 0) {
      watches_[watch] = Host::KeyOf(folder);
      // Whatever the host told of before the reading is in the listing
      // already.
      Drain();
    }
  }
  return &slot;
}

template <class Host>
void FolderListings<Host>::Touch(const Folder& folder) {
  auto it = Find(folder);
  if (it == folders_.end()) return;
  Stamp stamp{};
  if (const Code code = host_.ReadStamp(folder, stamp)) {
    NoteLookError(code);
    Forget(it);
    return;
  }
  ++changes_;
  it->second.stamp = stamp;
}

template <class Host>
void FolderListings<Host>::Changed(const Folder& folder, const Text& host_name, bool added) {
  auto it = Find(folder);
  if (it == folders_.end()) return;
  ++changes_;
  if (added) {
    AddName(it->second.listing, host_name);
  } else {
    RemoveName(it->second.listing, host_name);
  }
  // A watched listing hears of the change from the host too; an unwatched
  // one takes the folder's new stamp as its own.
  if (it->second.watch < 0) {
    Touch(folder);
  } else if constexpr (Host::kWatches) {
    echoes_.Expect(it->second.watch, added, host_name);
  }
}

template <class Host>
auto FolderListings<Host>::WatchedHosts(const Folder& folder, const std::string& form,
                                        bool& watched) -> typename Names::Hosts {
  watched = false;
  auto it = Find(folder);
  if (it == folders_.end() || it->second.watch < 0) return {};
  Drain();
  it = Find(folder);
  if (it == folders_.end()) return {};
  watched = true;
  const typename Names::Hosts hosts = it->second.listing.Find(form);
  if (!hosts) {
    free_folder_ = Host::KeyOf(folder);
    free_form_.assign(form);
    free_changes_ = changes_;
  }
  return hosts;
}

template <class Host>
void FolderListings<Host>::ApplyAgain(const ListingEchoes::Change& change) {
  auto watch = watches_.find(change.watch);
  if (watch == watches_.end()) return;
  auto it = folders_.find(watch->second);
  if (it == folders_.end()) return;
  if (change.added) {
    AddName(it->second.listing, change.name);
  } else {
    RemoveName(it->second.listing, change.name);
  }
}

template <class Host>
void FolderListings<Host>::Drain() {
  if constexpr (Host::kWatches) {
    if (!host_.CanWatch() || watches_.empty() || !host_.AnyNews()) return;
    // The echoes of the machine's own changes come first unless another
    // process changed a watched folder in between.
    const auto again = [this](const ListingEchoes::Change& change) { ApplyAgain(change); };
    echoes_.Begin();
    for (bool more = true; more;) {
      news_.clear();
      more = host_.ReadNews(news_);
      if (!news_.empty()) ++changes_;
      for (const ListingNews& news : news_) {
        if (!echoes_.Skip(news, again)) Apply(news);
      }
    }
    echoes_.End(again);
  }
}

template <class Host>
void FolderListings<Host>::Apply(const ListingNews& news) {
  if (news.kind == ListingNews::kLost) {
    // Changes were lost: every watched listing is read afresh.
    for (auto it = folders_.begin(); it != folders_.end();) {
      auto next = std::next(it);
      if (it->second.watch >= 0) Forget(it);
      it = next;
    }
    return;
  }
  auto watch = watches_.find(news.watch);
  if (watch == watches_.end()) return;
  auto it = folders_.find(watch->second);
  if (it == folders_.end()) return;
  switch (news.kind) {
    case ListingNews::kWatchGone:
      // The host dropped the watch (the folder went): so goes the listing.
      watches_.erase(watch);
      it->second.watch = -1;
      Erase(it);
      break;
    case ListingNews::kFolderGone:
      Forget(it);
      break;
    case ListingNews::kAdded:
      AddName(it->second.listing, news.name);
      break;
    case ListingNews::kRemoved:
      RemoveName(it->second.listing, news.name);
      break;
    default:
      break;
  }
}

}  // namespace dos
