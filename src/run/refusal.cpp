#include "run/refusal.h"

#include "dos/dos_name.h"
#include "dos/dos_wildcard.h"
#include "fail/errors.h"
#include "fail/hardware_error.h"
#include "log/activity_log.h"
#include "run/listing.h"
#include "run/run_state.h"

namespace run {
namespace {

// The working folder, completed as the run's own names are: the list file
// and the log are made there.
bool WorkingFolder(files::FileLayer& files, std::string& folder) {
  try {
    folder = files.CompletePath("X");
  } catch (const fail::Raised&) {
    return false;
  }
  folder.pop_back();
  if (folder.size() > 3) folder.pop_back();
  return true;
}

// A prefix is the start of a file name: wildcards, letters and one dot, but
// no path (a separator, a drive, "..") and nothing a DOS name cannot hold.
// ">X" would redirect the listing, "..\\IN\\B" list another folder.
bool IsNameStart(const std::string& prefix) {
  // An empty prefix passes both this test and the loop, which is how a run without a prefix gets
  // through.
  if (prefix.find("..") != std::string::npos) return false;
  for (const char c : prefix) {
    if (c == '\\' || c == '/' || dos::IsRefusedByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Whether some DOS name can begin with the prefix: the listing's pattern,
// the prefix and a *, has a DOS form. ".MSG" (a leading dot), "A.B.C" (a
// second dot) and "000000011.MSG" (a ninth character before the dot puts
// one in) have none, and the listing could only fail on them.
bool CanBeginAName(const std::string& prefix) {
  std::string form;
  return dos::FormComponent(prefix + "*", form, nullptr);
}

// Whether the listing's pattern, the prefix and a *, takes the list file or
// the log.
bool SelectsOwnFiles(const std::string& prefix) {
  // Built the way ListingCommand ends its file pattern, so the two must change together. With
  // prefix BRO the pattern is BRO*, which is tested against both names.
  const std::string pattern = prefix + "*";
  return dos::MatchDosPattern(pattern, kListName) ||
         dos::MatchDosPattern(pattern, activity::kLogName);
}

}  // namespace

bool CompletedFolder(files::FileLayer& files, const std::string& dir, std::string& folder) {
  try {
    folder = files.CompletePath(JoinPath(dir, "X"));
  } catch (const fail::Raised&) {
    return false;
  }
  folder.pop_back();
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return true;
}

const std::vector<std::string>& UsageText() {
  static const std::vector<std::string> kText = {
      "Usage: TARNWICK source destination [prefix [logging]]",
      "  source       directory whose files are moved, oldest first",
      "  destination  directory the files are moved into",
      "  prefix       only files whose names begin with it are moved; none: every",
      "               file; give * for every file when the logging switch follows",
      "  logging      YES appends a line for each move to TARNWICK.LOG",
#ifdef _WIN32
      "Folders are DOS paths on the drives (C:\\SPOOL\\IN). TARNWICK_DRIVE_<L>=folder",
      "makes L: stand for that folder only (a share, or a folder with blanks in it).",
      "/? or --help shows this text, --version the version.",
#else
      "A drive letter stands for a host folder: TARNWICK_DRIVE_<L>=/host/folder maps",
      "L: (C: is / unless mapped). Folders may also be given as host paths (/srv/in).",
      "More in man tarnwick; --help shows this text, --version the version.",
#endif
  };
  return kText;
}

const std::string& RefusalText(Refusal refusal) {
  static const std::string kPrefix =
      "The prefix must be the start of a file name, without \\, /, .. or a character that a DOS "
      "name cannot hold: nothing moved.";
  static const std::string kNoNameStart =
      "No DOS name can begin with the prefix (a name has no leading dot, at most 8 characters "
      "before its one dot and 3 after it): nothing moved.";
  static const std::string kLongCommand =
      "The source folder and the prefix together may have at most 96 characters, since the "
      "listing's command may not pass 124: nothing moved.";
  static const std::string kNoWorkingDrive =
      "The working folder lies on no drive, so the list file and the log cannot be made there: "
      "map a drive letter to it (TARNWICK_DRIVE_<L>) or start the run in a folder of a mapped "
      "drive: nothing moved.";
  static const std::string kWorkingBusy =
      "Another run works in this working folder (its list file and log): nothing moved.";
  static const std::string kFolderText = "A folder may not hold <, > or |: nothing moved.";
  static const std::string kSlashedSource =
      "Write the source folder with backslashes, since the listing reads a slash as a switch: "
      "nothing moved.";
  static const std::string kOwnFiles =
      "The source folder is the working folder, and the prefix selects the run's own list file "
      "or log: nothing moved.";
  static const std::string kOntoItself = "Source and destination are one folder: nothing moved.";
  static const std::string kBusy = "Another run is moving files of these folders: nothing moved.";
  static const std::string kNothing;
  switch (refusal) {
    case Refusal::kPrefix:
      return kPrefix;
    case Refusal::kNoNameStart:
      return kNoNameStart;
    case Refusal::kLongCommand:
      return kLongCommand;
    case Refusal::kNoWorkingDrive:
      return kNoWorkingDrive;
    case Refusal::kWorkingBusy:
      return kWorkingBusy;
    case Refusal::kFolderText:
      return kFolderText;
    case Refusal::kSlashedSource:
      return kSlashedSource;
    case Refusal::kOwnFiles:
      return kOwnFiles;
    case Refusal::kOntoItself:
      return kOntoItself;
    case Refusal::kBusy:
      return kBusy;
    default:
      return kNothing;
  }
}

std::string RefusalNote(Refusal refusal, const std::string& text) {
  if (refusal == Refusal::kUsage) {
    return "tarnwick: a source and a destination folder are needed: nothing moved (--help shows "
           "the usage)";
  }
  return "tarnwick: " + text;
}

namespace {

// Whether the machine refused a hold because another process holds it.
bool HeldElsewhere(dos::Dos& dos, const std::string& folder) {
  return !dos.hold_folder(folder).ok() &&
         fail::AccessNumber(fail::ExtendedOf(dos)) == fail::kPermissionDenied;
}

// Whether the machine says the working folder lies on no drive: its current
// directory cannot be read (code 15). Another failure is left for the run
// to meet.
bool OnNoDrive(dos::Dos& dos) {
  std::string current;
  const dos::Status st = dos.current_directory(0, current);
  return !st.ok() && !st.critical && st.code == dos::kInvalidDrive;
}

}  // namespace

Refusal CheckArguments(files::FileLayer& files, dos::Dos& dos, const std::string& from,
                       const std::string& to, const std::string& prefix) {
  if (from.empty() || to.empty()) return Refusal::kUsage;
  if (!dos.argument_refusal().empty()) return Refusal::kArguments;
  if (!IsNameStart(prefix)) return Refusal::kPrefix;
  if (!CanBeginAName(prefix)) return Refusal::kNoNameStart;
  for (const std::string* text : {&from, &to}) {
    if (text->find_first_of("<>|") != std::string::npos) return Refusal::kFolderText;
  }
  if (from.find('/') != std::string::npos) return Refusal::kSlashedSource;
  if (ListingCommand(from, prefix).size() > kMaxCommandText) return Refusal::kLongCommand;
  // The list file and the log are made in the working folder: it must lie
  // on a drive, and no other run may work there.
  std::string working;
  const bool have_working = WorkingFolder(files, working);
  if (!have_working && OnNoDrive(dos)) return Refusal::kNoWorkingDrive;
  if (have_working && HeldElsewhere(dos, working)) return Refusal::kWorkingBusy;
  std::string a;
  std::string b;
  if (!CompletedFolder(files, from, a) || !CompletedFolder(files, to, b)) return Refusal::kNone;
  if (have_working && SelectsOwnFiles(prefix)) {
    bool same = false;
    if (dos.same_folder(working, a, same).ok() && same) return Refusal::kOwnFiles;
  }
  bool same = false;
  if (!dos.same_folder(a, b, same).ok()) return Refusal::kNone;
  if (same) return Refusal::kOntoItself;
  for (const std::string* folder : {&a, &b}) {
    if (HeldElsewhere(dos, *folder)) return Refusal::kBusy;
  }
  return Refusal::kNone;
}

}  // namespace run
