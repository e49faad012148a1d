// The walk of a DOS path over a host held in memory: the drive and the
// current directory, the folders found through their forms, the folders
// kept by their DOS text and walked again when they are gone, and the text
// of the path itself; and the drive letters: mapped folders, the variables
// that map them, the drive that holds the working directory.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/mapped_drives.h"
#include "dos/path_walk.h"

namespace {

// Where a walk ended. The drive stays 0 when the path's letter is not mapped, but is already set
// when a folder further down is missing.
struct Place {
  char drive = 0;
  std::string folder;
  std::string form;
  bool wildcard = false;
};

// Folders by host path, each with its subfolders by DOS form.
class MemoryHost {
 public:
  MemoryHost() {
    Folder("/c");
    Folder("/c/spool");
    Folder("/c/spool/In");
    Folder("/c/spool/out");
    Folder("/d");
    Folder("/d/mail");
  }
  // Adds one folder and enters it under its parent by its upper-case form: "/c/spool/In" becomes
  // children_["/c/spool"]["IN"] = "In". A second folder with the same form replaces the first
  // entry.
  void Folder(const std::string& path) {
    folders_.insert(path);
    const size_t slash = path.rfind('/');
    // A drive's root such as "/c" has its only slash at 0 and gets no parent entry; the walk
    // reaches it through `drives`.
    if (slash > 0) {
      std::string form;
      for (char c : path.substr(slash + 1)) form += dos::AsciiUpper(c);
      children_[path.substr(0, slash)][form] = path.substr(slash + 1);
    }
  }
  // The parent's entry in children_ stays behind, so a step has to check folders_ as well before
  // it trusts a name.
  void Remove(const std::string& path) { folders_.erase(path); }

  uint16_t Walk(std::string_view path, Place& out) {
    return dos::WalkDosPath(
        path, current_drive, resolved, out,
        [&](char drive) -> std::optional<std::string> {
          auto it = drives.find(drive);
          if (it == drives.end()) return std::nullopt;
          return it->second;
        },
        [&](std::string& text) {
          // The text is handed over even when it is not known; the returned flag says whether it
          // may be used.
          text = current_directory;
          return current_known;
        },
        [&](std::string& folder, const std::string& form) {
          // Counts failed steps too. A walk answered from `resolved` leaves the count as it was,
          // which is how the tests tell a kept folder from a fresh walk.
          ++steps;
          auto names = children_.find(folder);
          if (names == children_.end() || !names->second.count(form)) return false;
          const std::string next = folder + "/" + names->second.at(form);
          if (!folders_.count(next)) return false;
          // Changed only once the step is known to succeed, so a failed step leaves the caller's
          // folder as it was.
          folder = next;
          return true;
        },
        [&](const std::string& folder) { return folders_.count(folder) != 0; });
  }

  std::map<char, std::string> drives = {{'C', "/c"}, {'D', "/d"}};
  char current_drive = 'C';
  // Written without a drive or a leading separator; it is taken below the root of current_drive.
  std::string current_directory = "SPOOL";
  bool current_known = true;
  // Host folders by their DOS text, such as "C:\SPOOL\OUT". It belongs to the host object, so it
  // lasts from one Walk to the next.
  std::map<std::string, std::string> resolved;
  int steps = 0;

 private:
  std::set<std::string> folders_;
  std::map<std::string, std::map<std::string, std::string>> children_;
};

TEST(PathWalk, PathsLeadToTheirFolderAndLastForm) {
  struct Case {
    std::string path;
    uint16_t code;
    char drive;
    std::string folder;
    std::string form;
    bool wildcard;
  };
  // A name with no DOS form is treated by its place: as the last part, A.B.C still gives code 0
  // and an empty form, while SP.O.OL as a folder fails the path. A wildcard is likewise taken only
  // in the last part, so O* does not find OUT.
  const Case cases[] = {
      {"C:\\SPOOL\\IN\\A.MSG", 0, 'C', "/c/spool/In", "A.MSG", false},
      {"c:\\spool\\in\\a.msg", 0, 'C', "/c/spool/In", "A.MSG", false},
      {"C:/SPOOL/OUT/B.MSG", 0, 'C', "/c/spool/out", "B.MSG", false},
      {"C:\\SPOOL\\\\OUT\\B.MSG", 0, 'C', "/c/spool/out", "B.MSG", false},  // doubled: nothing
      {"C:\\SPOOL\\OUT\\", 0, 'C', "/c/spool/out", "", false},
      {"C:\\", 0, 'C', "/c", "", false},
      {"D:\\MAIL\\0*", 0, 'D', "/d/mail", "0*", true},
      {"D:MAIL\\X", 0, 'D', "/d/mail", "X", false},          // another drive: from its root
      {"IN\\A.MSG", 0, 'C', "/c/spool/In", "A.MSG", false},  // below the current directory
      {"\\SPOOL", 0, 'C', "/c", "SPOOL", false},
      {"C:\\SPOOL\\OUT\\A.B.C", 0, 'C', "/c/spool/out", "", false},  // a last name with no form
      {"C:\\SPOOL\\NONE\\A.MSG", dos::kPathNotFound, 'C', "", "", false},
      {"C:\\SPOOL\\O*\\A.MSG", dos::kPathNotFound, 'C', "", "", false},
      {"C:\\SP.O.OL\\A.MSG", dos::kPathNotFound, 'C', "", "", false},
      {"E:\\A.MSG", dos::kPathNotFound, 0, "", "", false},
  };
  for (const Case& c : cases) {
    // A new host for each case, so that no folder kept by an earlier path can answer a later one.
    MemoryHost host;
    Place place;
    EXPECT_EQ(host.Walk(c.path, place), c.code) << c.path;
    EXPECT_EQ(place.drive, c.drive) << c.path;
    // On failure only the code and the drive are checked; the empty folder and form in those rows
    // are fillers.
    if (c.code != 0) continue;
    EXPECT_EQ(place.folder, c.folder) << c.path;
    EXPECT_EQ(place.form, c.form) << c.path;
    EXPECT_EQ(place.wildcard, c.wildcard) << c.path;
  }
}

TEST(PathWalk, ACurrentDirectoryThatIsNotKnownFailsOnlyRelativePaths) {
  MemoryHost host;
  host.current_known = false;
  Place place;
  EXPECT_EQ(host.Walk("IN\\A.MSG", place), dos::kPathNotFound);
  // C is the current drive, so C:IN is relative and needs the current directory. D:MAIL below
  // starts at the root of D and does not.
  EXPECT_EQ(host.Walk("C:IN\\A.MSG", place), dos::kPathNotFound);
  EXPECT_EQ(host.Walk("C:\\SPOOL\\IN\\A.MSG", place), 0);
  EXPECT_EQ(host.Walk("D:MAIL\\A.MSG", place), 0);
}

TEST(PathWalk, AFolderIsWalkedOnceAndAgainWhenItIsGone) {
  MemoryHost host;
  Place place;
  ASSERT_EQ(host.Walk("C:\\SPOOL\\OUT\\A.MSG", place), 0);
  // One step for SPOOL and one for OUT; the last name is not stepped into.
  EXPECT_EQ(host.steps, 2);
  // The same folder by another spelling of its text is the same key.
  ASSERT_EQ(host.Walk("C:\\SPOOL\\\\OUT\\B.MSG", place), 0);
  ASSERT_EQ(host.Walk("OUT\\C.MSG", place), 0);
  EXPECT_EQ(host.steps, 2);
  EXPECT_EQ(place.folder, "/c/spool/out");

  // Gone and made again under another name of the same form.
  host.Remove("/c/spool/out");
  host.Folder("/c/spool/OUT");
  ASSERT_EQ(host.Walk("C:\\SPOOL\\OUT\\D.MSG", place), 0);
  EXPECT_EQ(place.folder, "/c/spool/OUT");
  // The kept folder no longer exists, so the path is walked again from the drive's root: two more
  // steps.
  EXPECT_EQ(host.steps, 4);

  // Gone for good: the path no longer resolves, and nothing is kept.
  host.Remove("/c/spool/OUT");
  // The parent still lists the form OUT, but the folder itself is gone, so the second step fails
  // and the stale entry must be dropped.
  EXPECT_EQ(host.Walk("C:\\SPOOL\\OUT\\D.MSG", place), dos::kPathNotFound);
  EXPECT_EQ(host.resolved.count("C:\\SPOOL\\OUT"), 0u);
}

TEST(PathWalk, TheTextOfAPath) {
  struct Case {
    std::string path;
    bool names_its_folder;
  };
  // True when nothing follows the drive or the last separator. A lone "." after a separator counts
  // as a name.
  const Case cases[] = {{"D:", true},          {"D:\\", true},
                        {"D:/", true},         {"", true},
                        {"D:\\OUT\\", true},   {"OUT/", true},
                        {"D:\\OUT", false},    {"D:OUT", false},
                        {"D:\\OUT\\.", false}, {"D:\\OUT\\A.B", false}};
  for (const Case& c : cases) EXPECT_EQ(dos::NamesItsFolder(c.path), c.names_its_folder) << c.path;

  // TakeDrive cuts the drive off the front of the view and returns it in upper case; with no drive
  // written, it returns the one given and leaves the view alone.
  std::string_view rest = "d:\\OUT";
  EXPECT_EQ(dos::TakeDrive(rest, 'C'), 'D');
  EXPECT_EQ(rest, "\\OUT");
  rest = "\\OUT";
  EXPECT_EQ(dos::TakeDrive(rest, 'C'), 'C');
  EXPECT_EQ(rest, "\\OUT");

  // The last part is kept apart from the key, so all files of one folder share a key.
  const dos::FolderText text('D', "A\\\\B/C\\NAME.EXT");
  EXPECT_EQ(text.key(), "D:\\A\\B\\C");
  EXPECT_EQ(text.folders(), (std::vector<std::string_view>{"A", "B", "C"}));
  EXPECT_EQ(text.last(), "NAME.EXT");
  // Written plainly or not, one folder has one key.
  for (const char* below : {"A\\B\\C\\NAME.EXT", "\\A\\B\\C\\NAME.EXT", "A/B\\C\\\\NAME.EXT"}) {
    const dos::FolderText same('D', below);
    EXPECT_EQ(same.key(), "D:\\A\\B\\C") << below;
    EXPECT_EQ(same.last(), "NAME.EXT") << below;
  }
  const dos::FolderText root('S', "");
  // A drive's root has no separator after the colon in its key.
  EXPECT_EQ(root.key(), "S:");
  EXPECT_TRUE(root.folders().empty());
  EXPECT_EQ(root.last(), "");
}

TEST(PathWalk, TheDosTextOfAHostFolderBelowADrive) {
  const auto is_slash = [](char c) { return c == '/'; };
  std::vector<std::string> stepped;
  const auto step = [&](const std::string& name, std::string& form) {
    // Stands for a host name that has no DOS form; one such name anywhere makes the whole text
    // fail.
    if (name == "no-form.d.d") return false;
    stepped.push_back(name);
    form = dos::AsciiUpper(name);
    return true;
  };
  std::string text;
  EXPECT_TRUE(dos::DosTextBelow(std::string("/spool//in/"), is_slash, step, text));
  EXPECT_EQ(text, "SPOOL\\IN");
  // Leading, doubled and trailing slashes give no empty names to step through.
  EXPECT_EQ(stepped, (std::vector<std::string>{"spool", "in"}));
  // `text` still holds "SPOOL\IN" here, so this also shows that an old value is cleared.
  EXPECT_TRUE(dos::DosTextBelow(std::string(""), is_slash, step, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(dos::DosTextBelow(std::string("/spool/no-form.d.d/in"), is_slash, step, text));
}

TEST(MappedDrives, TheVariablesThatMapADrive) {
  struct Case {
    std::string entry;
    bool small_letters;
    bool maps;
    char letter;
    std::string folder;
  };
  // The flag lets the drive letter be small, and it is then returned in upper case; the name
  // before it must match exactly either way. The folder is all that follows the first '=', so
  // "S==x" gives "=x".
  const Case cases[] = {
      {"TARNWICK_DRIVE_S=/srv/spool", false, true, 'S', "/srv/spool"},
      {"TARNWICK_DRIVE_S==x", false, true, 'S', "=x"},
      {"TARNWICK_DRIVE_S=", false, false, 0, ""},  // no folder
      {"TARNWICK_DRIVE_s=/srv", false, false, 0, ""},
      {"TARNWICK_DRIVE_s=/srv", true, true, 'S', "/srv"},
      {"TARNWICK_DRIVE_1=/srv", true, false, 0, ""},
      {"TARNWICK_DRIVE_SS=/srv", false, false, 0, ""},
      {"TARNWICK_DRIVES=/srv", false, false, 0, ""},
      {"tarnwick_drive_S=/srv", true, false, 0, ""},
      {"PATH=/bin", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    char letter = 0;
    std::string folder;
    EXPECT_EQ(dos::DriveVariable<char>(c.entry, c.small_letters, letter, folder), c.maps)
        << c.entry;
    if (!c.maps) continue;
    EXPECT_EQ(letter, c.letter) << c.entry;
    EXPECT_EQ(folder, c.folder) << c.entry;
  }
  char letter = 0;
  std::wstring folder;
  EXPECT_TRUE(dos::DriveVariable<wchar_t>(L"TARNWICK_DRIVE_d=C:\\Mail", true, letter, folder));
  EXPECT_EQ(letter, 'D');
  EXPECT_EQ(folder, L"C:\\Mail");
}

TEST(MappedDrives, MappedFoldersAndTheDriveOfTheWorkingDirectory) {
  std::map<char, std::string> drives = {{'C', "/"}};
  // A small letter is raised to upper case, an empty folder and a letter that is no drive are
  // passed over, and a mapped C replaces the C already there.
  const std::map<char, std::string> mapped = {
      {'s', "/srv/spool"}, {'T', ""}, {'1', "/one"}, {'D', "/srv"}, {'C', "/home"}};
  dos::MapDrives(drives, mapped, [](const std::string& folder) { return folder + "/"; });
  EXPECT_EQ(drives,
            (std::map<char, std::string>{{'C', "/home/"}, {'D', "/srv/"}, {'S', "/srv/spool/"}}));

  // The longest folder that holds it; among equals the first letter.
  const auto reach = [](const std::string& cwd) {
    return [cwd](const std::string& folder) -> std::optional<size_t> {
      // Folders end in a slash, so "/srv/" cannot match the start of a sibling such as
      // "/srvother/".
      if (cwd.compare(0, folder.size(), folder) != 0) return std::nullopt;
      return folder.size();
    };
  };
  // "/srv/spool/" matches 11 characters and "/srv/" only 5, so S wins over D.
  EXPECT_EQ(dos::DriveHolding(drives, reach("/srv/spool/in/")), 'S');
  EXPECT_EQ(dos::DriveHolding(drives, reach("/srv/other/")), 'D');
  // C was mapped from "/" to "/home/", so no drive reaches "/var/" any more.
  EXPECT_EQ(dos::DriveHolding(drives, reach("/var/")), std::nullopt);
  const std::map<char, std::string> twice = {{'E', "/srv/"}, {'F', "/srv/"}};
  EXPECT_EQ(dos::DriveHolding(twice, reach("/srv/x/")), 'E');

  EXPECT_EQ(dos::FallbackDrive(drives), 'C');
  EXPECT_EQ(dos::FallbackDrive(twice), 'E');
}

}  // namespace
