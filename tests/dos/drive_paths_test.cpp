// The paths of a machine over a host held in memory whose folders are held
// records: a path walked once and then found again without a look at the
// host, a folder replaced on the host held afresh while its old record stays
// for what points at it, the re-check before a delivery that forgets a folder
// whose path names another one now, a host whose kept folders are looked at
// again, and the current directory read once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dos/dos.h"
#include "dos/drive_paths_calls.h"
#include "dos/held_folders.h"

namespace {

struct Record {
  std::string path;
  int identity = 0;
};

struct Place : dos::DosPlace<Record*, std::string> {};

std::string Upper(const std::string& name) {
  std::string form;
  for (char c : name) form += dos::AsciiUpper(c);
  return form;
}

class MemoryPaths : public dos::DrivePaths<MemoryPaths, std::string, Record*, Place> {
 public:
  MemoryPaths() {
    drives_ = {{'C', "/c"}, {'D', "/d"}};
    current_ = 'C';
    Make("/c");
    Make("/c/spool");
    Make("/c/spool/in");
    Make("/c/spool/out");
    Make("/d");
  }

  // A folder (made anew: a new identity) or a file in a folder.
  void Make(const std::string& path, bool folder = true) {
    if (folder) folders_[path] = ++made_;
    const size_t slash = path.rfind('/');
    if (slash > 0)
      names_[path.substr(0, slash)][Upper(path.substr(slash + 1))] = path.substr(slash + 1);
  }
  void Remove(const std::string& path) { folders_.erase(path); }

  bool look_again = false;  // the host looks at kept folders again (as a host of paths does)
  std::string working = "spool";
  bool look_fails = false;  // the working directory cannot be looked at
  int steps = 0;            // steps into folders, and reads of the working directory
  int current_reads = 0;

 private:
  friend class dos::DrivePaths<MemoryPaths, std::string, Record*, Place>;

  Record* HoldPath(const std::string& path) {
    auto it = folders_.find(path);
    if (it == folders_.end()) return nullptr;
    const int identity = it->second;
    return held_.Hold(
        path, [&](const Record& r) { return r.identity == identity; },
        [&] {
          return std::make_unique<Record>(Record{path, identity});
        });
  }
  std::string NameIn(const std::string& folder, const std::string& form) {
    auto names = names_.find(folder);
    if (names == names_.end()) return {};
    auto it = names->second.find(form);
    return it == names->second.end() ? std::string() : it->second;
  }

  std::optional<Record*> Root(char drive) {
    auto it = drives_.find(drive);
    Record* folder = it == drives_.end() ? nullptr : HoldPath(it->second);
    return folder ? std::optional(folder) : std::nullopt;
  }
  bool Child(Record*& folder, const std::string& form, dos::NoStamps&) {
    ++steps;
    const std::string name = NameIn(folder->path, form);
    Record* next = name.empty() ? nullptr : HoldPath(folder->path + "/" + name);
    if (!next) return false;
    folder = next;
    return true;
  }
  bool Kept(Record* folder) const { return !look_again || StillNames(*folder); }
  void Walked(Place&, dos::NoStamps&) {}
  uint16_t Look(Place& place, dos::NoStamps*) {
    place.host_name = NameIn(place.folder->path, place.form);
    return 0;
  }
  bool Into(const Place& place, Record*& folder) {
    Record* named =
        place.host_name.empty() ? nullptr : HoldPath(place.folder->path + "/" + place.host_name);
    if (!named) return false;
    folder = named;
    return true;
  }
  bool CurrentStart(Record*& folder, std::string& below) {
    ++current_reads;
    if (look_fails) return false;
    folder = *Root(current_);
    below = working;
    return true;
  }
  bool CurrentStep(Record*& folder, const std::string& name, std::string& form) {
    form = Upper(name);
    return NameIn(folder->path, form) == name && (folder = HoldPath(folder->path + "/" + name));
  }
  bool CurrentKept() const { return !look_fails; }
  uint64_t Generation() const { return held_.generation(); }
  bool StillNames(const Record& folder) const {
    auto it = folders_.find(folder.path);
    return it != folders_.end() && it->second == folder.identity;
  }
  void Forget(const Record& folder) { held_.Forget(folder); }

  std::map<std::string, int> folders_;  // host path to identity
  std::map<std::string, std::map<std::string, std::string>> names_;
  int made_ = 0;
  dos::HeldFolders<std::string, Record> held_;
};

TEST(DrivePaths, APathIsWalkedOnceAndANameBesideItAsksNothing) {
  MemoryPaths paths;
  Place place;
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  EXPECT_EQ(paths.steps, 2);
  Record* out = place.folder;
  EXPECT_EQ(out->path, "/c/spool/out");
  // The same path, another name in its folder, and the folder by another
  // spelling: the same record, and no step.
  for (const char* path :
       {"C:\\SPOOL\\OUT\\A.MSG", "C:\\SPOOL\\OUT\\B.MSG", "C:/SPOOL/OUT/C.MSG", "OUT\\D.MSG"}) {
    Place again;
    ASSERT_EQ(paths.Resolve(path, again), 0) << path;
    EXPECT_EQ(again.folder, out) << path;
  }
  EXPECT_EQ(paths.steps, 2);
  Place wild;
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\0*", wild), 0);
  EXPECT_TRUE(wild.wildcard);
  EXPECT_EQ(wild.form, "0*");
  EXPECT_EQ(wild.host_name, "");
}

TEST(DrivePaths, AFolderReplacedOnTheHostIsHeldAfreshAndItsOldRecordStays) {
  MemoryPaths paths;
  Place place;
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  Record* old = place.folder;
  // Replaced under the same name: the walk kept goes on to the folder held,
  // until the re-check before a delivery finds that its path names another.
  paths.Make("/c/spool/out");
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  EXPECT_EQ(place.folder, old);
  EXPECT_FALSE(paths.StillHeld(*old));
  EXPECT_EQ(old->path, "/c/spool/out");  // still there for what points at it
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  EXPECT_NE(place.folder, old);
  EXPECT_TRUE(paths.StillHeld(*place.folder));
  EXPECT_EQ(paths.steps, 4);  // walked from the drive again

  // A folder below a replaced one is found anew when the walk passes it.
  Place in;
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\IN\\A.MSG", in), 0);
  Record* spool_in = in.folder;
  paths.Make("/c/spool");
  paths.Make("/c/spool/in");
  EXPECT_FALSE(paths.StillHeld(*spool_in));
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\IN\\A.MSG", in), 0);
  EXPECT_NE(in.folder, spool_in);
  EXPECT_TRUE(paths.StillHeld(*in.folder));

  // Gone for good: the path no longer resolves.
  paths.Remove("/c/spool/out");
  Record* gone = place.folder;
  EXPECT_FALSE(paths.StillHeld(*gone));
  EXPECT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), dos::kPathNotFound);
}

TEST(DrivePaths, AHostThatLooksAtKeptFoldersWalksToAGoneOneAfresh) {
  MemoryPaths paths;
  paths.look_again = true;
  Place place;
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  paths.Remove("/c/spool/out");
  EXPECT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), dos::kPathNotFound);
  EXPECT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\B.MSG", place), dos::kPathNotFound);
  paths.Make("/c/spool/out");
  ASSERT_EQ(paths.Resolve("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  EXPECT_EQ(place.folder->path, "/c/spool/out");
}

TEST(DrivePaths, ACompletedDirectoryPathNamesItsFolder) {
  MemoryPaths paths;
  paths.Make("/c/spool/in/A.MSG", false);
  struct Case {
    const char* path;
    uint16_t code;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\", 0, "/c"},
      {"C:", 0, "/c/spool"},  // the current directory of the drive
      {"D:\\", 0, "/d"},
      {"C:\\SPOOL\\IN", 0, "/c/spool/in"},
      {"C:\\SPOOL\\IN\\", 0, "/c/spool/in"},
      {"IN", 0, "/c/spool/in"},
      {"C:\\SPOOL\\IN\\A.MSG", dos::kPathNotFound, nullptr},  // a file
      {"C:\\SPOOL\\NONE", dos::kPathNotFound, nullptr},
      {"C:\\SPOOL\\IN\\.", dos::kPathNotFound, nullptr},
      {"E:\\", dos::kPathNotFound, nullptr},
  };
  for (const Case& c : cases) {
    Record* folder = nullptr;
    char drive = 0;
    EXPECT_EQ(paths.ResolveFolder(c.path, folder, drive), c.code) << c.path;
    if (c.folder) {
      EXPECT_EQ(folder->path, c.folder) << c.path;
    }
  }
}

TEST(DrivePaths, TheCurrentDirectoryIsReadOnceUnlessTheLookFailed) {
  MemoryPaths paths;
  paths.look_fails = true;
  std::string text = "stale";
  EXPECT_FALSE(paths.CurrentDirectory(text));
  EXPECT_EQ(text, "");
  // A failure to look is asked again; what the folders say is kept.
  paths.look_fails = false;
  EXPECT_TRUE(paths.CurrentDirectory(text));
  EXPECT_EQ(text, "SPOOL");
  paths.working = "spool/in";
  EXPECT_TRUE(paths.CurrentDirectory(text));
  EXPECT_EQ(text, "SPOOL");
  EXPECT_EQ(paths.current_reads, 2);

  MemoryPaths unnamed;
  unnamed.working = "spool/no.dos.form";
  EXPECT_FALSE(unnamed.CurrentDirectory(text));
  Place place;
  EXPECT_EQ(unnamed.Resolve("IN\\A.MSG", place), dos::kPathNotFound);
  EXPECT_EQ(unnamed.Resolve("C:\\SPOOL\\IN\\A.MSG", place), 0);
  EXPECT_EQ(unnamed.current_reads, 1);
}

}  // namespace
