// The folder listings' own rules, over a host part kept in memory: a
// listing read once and trusted while its stamp stays, the second look of a
// racy listing, the look that checks a name found, the look errors, and, on
// a host that watches, its news with the echoes of the machine's own
// changes left out and the free name remembered only while nothing changed.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_name.h"
#include "dos/folder_listings.h"

namespace {

using dos::ListingNews;

constexpr int kMissing = 2;  // the fake host's code for a name that is not there
constexpr int kBroken = 5;   // and for one it could not look at

// The folders of the fake host, numbered, and what it was asked.
struct World {
  struct Folder {
    std::set<std::string> names;
    int stamp = 1;
    int stamp_error = 0;  // ReadStamp fails with it
    int read_error = 0;   // ReadNames fails with it
    std::map<std::string, int> look_errors;
  };
  std::map<int, Folder> folders;
  std::set<int> racy_stamps;
  int next_stamp = 100;
  int reads = 0;
  int looks = 0;

  // The watch: folder of each watch, and the news not yet read.
  bool can_watch = false;
  int next_watch = 1;
  std::map<int, int> watched;
  std::vector<ListingNews> queued;
  std::deque<std::string> texts;  // what the news' names point into

  void Tell(int folder, ListingNews::Kind kind, const std::string& name = {}) {
    for (auto it = watched.begin(); it != watched.end();) {
      const auto [watch, f] = *it;
      if (f != folder) {
        ++it;
        continue;
      }
      texts.push_back(name);
      queued.push_back(ListingNews{watch, kind, texts.back()});
      // A watch the host drops is gone with its last word.
      it = kind == ListingNews::kWatchGone ? watched.erase(it) : std::next(it);
    }
  }
  // Another process's change: the folder's stamp moves, a watch hears of it.
  void Make(int folder, const std::string& name) {
    folders[folder].names.insert(name);
    folders[folder].stamp = ++next_stamp;
    Tell(folder, ListingNews::kAdded, name);
  }
  void Take(int folder, const std::string& name) {
    folders[folder].names.erase(name);
    folders[folder].stamp = ++next_stamp;
    Tell(folder, ListingNews::kRemoved, name);
  }
};

template <bool kExact>
struct FakeHost {
  using Folder = int;
  using Key = int;
  using Stamp = int;
  using Time = int;
  using Name = std::string;
  using Text = std::string;
  using Info = std::string;  // a look gives the name it looked at
  using Code = int;
  static constexpr bool kExactLooks = kExact;
  static constexpr bool kWatches = true;

  explicit FakeHost(World* w) : world(w) {}
  World* world;

  static int KeyOf(int folder) { return folder; }
  static bool IsLookError(int err) { return err != kMissing; }
  static bool SameStamp(int a, int b) { return a == b; }
  static bool FormOf(std::string_view host_name, std::string& form, std::string& name) {
    if (!dos::HostNameForm(host_name, form)) return false;
    name.assign(host_name);
    return true;
  }
  static std::string TextOf(std::string&& name) { return std::move(name); }

  int ReadStamp(int folder, int& stamp) {
    const World::Folder& f = world->folders[folder];
    if (f.stamp_error) return f.stamp_error;
    stamp = f.stamp;
    return 0;
  }
  int Now() { return 0; }
  bool Racy(int stamp, int) { return world->racy_stamps.count(stamp) != 0; }
  int ReadNames(int folder, dos::FormIndex<std::string>& listing) {
    const World::Folder& f = world->folders[folder];
    if (f.read_error) return f.read_error;
    ++world->reads;
    std::string form;
    for (const std::string& name : f.names) {
      if (dos::HostNameForm(name, form)) listing.Collect(form, name);
    }
    return 0;
  }
  int Look(int folder, const std::string& name, std::string* entry) {
    ++world->looks;
    const World::Folder& f = world->folders[folder];
    if (auto err = f.look_errors.find(name); err != f.look_errors.end()) return err->second;
    if (!f.names.count(name)) return kMissing;
    if (entry) *entry = name;
    return 0;
  }
  int LookFolder(int folder, const std::string& name, std::string& child) {
    return Look(folder, name, &child);
  }

  bool CanWatch() const { return world->can_watch; }
  int Watch(int folder) {
    world->watched[world->next_watch] = folder;
    return world->next_watch++;
  }
  void Unwatch(int watch) { world->watched.erase(watch); }
  bool AnyNews() { return !world->queued.empty(); }
  bool ReadNews(std::vector<ListingNews>& news) {
    news = std::move(world->queued);
    world->queued.clear();
    return false;
  }
};

template <class Host>
class ListingsOver : public ::testing::Test {
 protected:
  using Listings = dos::FolderListings<Host>;
  void SetUp() override { world.folders[1].names = {"a.msg", "B.MSG", "b.msg", "alexander"}; }
  std::string Look(const std::string& form, int folder = 1) {
    return listings.Lookup(folder, form, nullptr);
  }
  World world;
  Listings listings{&world};
};

// The rules of a lookup are the same whether or not a look at a name finds
// that name alone.
using Hosts = ::testing::Types<FakeHost<true>, FakeHost<false>>;
TYPED_TEST_SUITE(ListingsOver, Hosts);

TYPED_TEST(ListingsOver, AListingIsReadOnceAndKeptWhileItsStampStays) {
  struct Case {
    const char* form;
    const char* found;
  };
  const Case cases[] = {
      {"A.MSG", "a.msg"}, {"B.MSG", "B.MSG"}, {"ALEXANDE.R", "alexander"},
      {"NONE.MSG", ""},   {"A.MSG", "a.msg"},
  };
  for (const Case& c : cases) EXPECT_EQ(this->Look(c.form), c.found) << c.form;
  EXPECT_LE(this->world.reads, 1);
  // Another process's change moves the stamp: the folder is read again.
  this->world.Make(1, "new.msg");
  EXPECT_EQ(this->Look("NEW.MSG"), "new.msg");
  this->world.Take(1, "a.msg");
  EXPECT_EQ(this->Look("A.MSG"), "");
  EXPECT_EQ(this->world.reads, 3);
}

TYPED_TEST(ListingsOver, TheMachinesOwnChangesKeepTheListing) {
  EXPECT_EQ(this->Look("A.MSG"), "a.msg");
  for (const char* name : {"c.msg", "D.MSG"}) {
    this->world.Make(1, name);
    this->listings.Added(1, name);
  }
  this->world.Take(1, "a.msg");
  this->listings.Removed(1, "a.msg");
  EXPECT_EQ(this->Look("C.MSG"), "c.msg");
  EXPECT_EQ(this->Look("D.MSG"), "D.MSG");
  EXPECT_EQ(this->Look("A.MSG"), "");
  EXPECT_EQ(this->world.reads, 1);
}

// A listing read within the tick of its stamp may miss a change that leaves
// the stamp as it is: a name it lacks is looked for again, once.
TYPED_TEST(ListingsOver, ARacyListingIsReadOnceMoreOnAMiss) {
  this->world.racy_stamps.insert(this->world.folders[1].stamp);
  EXPECT_EQ(this->Look("ALEXANDE.R"), "alexander");
  EXPECT_EQ(this->world.reads, 1);
  // Made behind the stamp's back.
  this->world.folders[1].names.insert("late.msg");
  EXPECT_EQ(this->Look("LATE.MSG"), "late.msg");
  EXPECT_EQ(this->world.reads, 2);
  // The second reading is trusted.
  EXPECT_EQ(this->Look("NONE.MSG"), "");
  EXPECT_EQ(this->Look("NONE2.MSG"), "");
  EXPECT_EQ(this->world.reads, 2);
  EXPECT_EQ(this->listings.Get(1)->count("LATE.MSG"), 1u);
}

// A name gone behind a stamp put back is not given: the name found is
// looked at, and the folder read again when it is gone.
TYPED_TEST(ListingsOver, ANameFoundIsCheckedOnTheHost) {
  EXPECT_EQ(this->Look("ALEXANDE.R"), "alexander");
  this->world.folders[1].names.erase("alexander");
  EXPECT_EQ(this->Look("ALEXANDE.R"), "");
  EXPECT_EQ(this->world.reads, 2);
  std::string entry;
  EXPECT_EQ(this->listings.Lookup(1, "A.MSG", nullptr, nullptr, &entry), "a.msg");
  EXPECT_EQ(entry, "a.msg");
}

TYPED_TEST(ListingsOver, AFailedLookIsNotedUnlessTheNameIsMissing) {
  using L = typename TestFixture::Listings;
  L::TakeLookError();
  EXPECT_EQ(this->Look("NONE.MSG"), "");
  EXPECT_EQ(L::TakeLookError(), 0);
  this->world.folders[1].look_errors["a.msg"] = kBroken;
  EXPECT_EQ(this->Look("A.MSG"), "");
  EXPECT_EQ(L::PeekLookError(), kBroken);
  EXPECT_EQ(L::TakeLookError(), kBroken);
  EXPECT_EQ(L::TakeLookError(), 0);
  // A folder that cannot be read: the host's error, and no listing.
  struct Case {
    const char* what;
    int World::Folder::*error;
  };
  const Case cases[] = {{"its stamp", &World::Folder::stamp_error},
                        {"its names", &World::Folder::read_error}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Folder& f = this->world.folders[2];
    f = World::Folder{};
    f.names = {"x.msg"};
    f.stamp = ++this->world.next_stamp;
    f.*c.error = kBroken;
    int err = 0;
    EXPECT_EQ(this->listings.Lookup(2, "Y.MSG", &err), "");
    EXPECT_EQ(err, kBroken);
    EXPECT_EQ(this->listings.Get(2, &err), nullptr);
    EXPECT_EQ(err, kBroken);
    EXPECT_EQ(L::TakeLookError(), kBroken);
    // Once the folder can be read again, so is its listing; the folder
    // looked at before it still has its own.
    f.*c.error = 0;
    EXPECT_EQ(this->Look("X.MSG", 2), "x.msg");
    EXPECT_EQ(this->Look("ALEXANDE.R", 1), "alexander");
  }
}

TYPED_TEST(ListingsOver, TwoFoldersInTurnKeepTheirOwnListings) {
  this->world.folders[2].names = {"a.msg", "z.msg"};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(this->Look("B.MSG", 1), "B.MSG");
    EXPECT_EQ(this->Look("B.MSG", 2), "");
    EXPECT_EQ(this->Look("ALEXANDE.R", 2), "");
    EXPECT_EQ(this->Look("Z.MSG", 2), "z.msg");
  }
  // One forgotten (it could not be looked at) does not take the other's.
  this->world.folders[2].stamp_error = kBroken;
  EXPECT_EQ(this->Look("Z.MSG", 2), "");
  this->world.folders[2].stamp_error = 0;
  EXPECT_EQ(this->Look("ALEXANDE.R", 1), "alexander");
  EXPECT_EQ(this->Look("Z.MSG", 2), "z.msg");
}

// A watched listing: the host's news keeps it current without another
// reading, and its news of the machine's own changes, which the listing
// holds already, changes nothing, whatever else comes in between.
class WatchedListings : public ::testing::Test {
 protected:
  using Listings = dos::FolderListings<FakeHost<true>>;
  void SetUp() override {
    world.can_watch = true;
    world.folders[1].names = {"f0.msg", "f1.msg", "f2.msg", "f3.msg", "f4.msg"};
    ASSERT_NE(listings.Get(1), nullptr);
    ASSERT_TRUE(listings.Watched(1));
  }
  // The machine's own change: made, told of by the host, and noted.
  void OwnRename(const std::string& from, const std::string& to) {
    world.Take(1, from);
    listings.Removed(1, from);
    world.Make(1, to);
    listings.Added(1, to);
  }
  // The listing holds exactly the folder's names.
  void ExpectAsTheFolder() {
    const Listings::Listing* listing = listings.Get(1);
    ASSERT_NE(listing, nullptr);
    std::set<std::string> forms;
    for (const auto& entry : *listing) forms.insert(entry.first);
    std::set<std::string> want;
    std::string form;
    for (const std::string& name : world.folders[1].names) {
      if (dos::HostNameForm(name, form)) want.insert(form);
    }
    EXPECT_EQ(forms, want);
  }
  World world;
  Listings listings{&world};
};

TEST_F(WatchedListings, OwnAndOtherChangesLeaveTheListingAsTheFolderIs) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"an own rename alone", [this] { OwnRename("f0.msg", "own0.msg"); }},
      {"another takes a name away, then an own rename puts a file there",
       [this] {
         world.Take(1, "f2.msg");
         OwnRename("f1.msg", "f2.msg");
       }},
      {"a change noted but not made, then another takes the name away",
       [this] {
         listings.Removed(1, "f2.msg");
         listings.Added(1, "f2.msg");
         world.Take(1, "f2.msg");
       }},
      {"an own rename, then another makes a file",
       [this] {
         OwnRename("f3.msg", "own3.msg");
         world.Make(1, "new3.msg");
       }},
      {"two own renames, the second back to the first name",
       [this] {
         OwnRename("f4.msg", "own4.msg");
         OwnRename("own4.msg", "f4.msg");
       }},
      {"more own changes than are kept",
       [this] {
         for (int i = 0; i < 40; ++i) {
           OwnRename("f4.msg", "g4.msg");
           OwnRename("g4.msg", "f4.msg");
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    ExpectAsTheFolder();
  }
  EXPECT_EQ(world.reads, 1);
}

TEST_F(WatchedListings, AFreeNameIsFreeOnlyUntilTheListingChanges) {
  EXPECT_EQ(listings.Lookup(1, "FREE.MSG", nullptr), "");
  EXPECT_EQ(listings.Lookup(1, "FREE.MSG", nullptr), "");
  // Made by another process: the host's news ends the memo.
  world.Make(1, "free.msg");
  EXPECT_EQ(listings.Lookup(1, "FREE.MSG", nullptr), "free.msg");
  // Made by the machine itself, before the host's news of it is read.
  EXPECT_EQ(listings.Lookup(1, "MINE.MSG", nullptr), "");
  world.folders[1].names.insert("mine.msg");
  listings.Added(1, "mine.msg");
  EXPECT_EQ(listings.Lookup(1, "MINE.MSG", nullptr), "mine.msg");
  EXPECT_EQ(world.reads, 1);
}

TEST_F(WatchedListings, LostNewsOrAFolderGoneReadsTheFolderAfresh) {
  struct Case {
    const char* what;
    ListingNews::Kind kind;
  };
  const Case cases[] = {{"changes lost", ListingNews::kLost},
                        {"the folder gone", ListingNews::kFolderGone},
                        {"the watch dropped", ListingNews::kWatchGone}};
  int reads = world.reads;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made without a word from the host, and then the news.
    world.folders[1].names.insert(std::string(c.what).substr(0, 3) + ".msg");
    world.folders[1].stamp = ++world.next_stamp;
    world.Tell(1, c.kind);
    ExpectAsTheFolder();
    EXPECT_EQ(world.reads, ++reads);
    EXPECT_TRUE(listings.Watched(1));
  }
  // Every watch dropped or forgotten went back to the host.
  EXPECT_EQ(world.watched.size(), 1u);
}

}  // namespace
