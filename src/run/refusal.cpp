#include "run/refusal.h"

#include "fail/errors.h"
#include "fail/hardware_error.h"
#include "run/run_state.h"

namespace run {
namespace {

// The folder a directory text stands for, as the run's own paths reach it:
// a name joined to the text and completed, then the name taken off again.
// So an empty text is the root of the current drive, as it is for the run.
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

}  // namespace

const std::vector<std::string>& UsageText() {
  static const std::vector<std::string> kText = {
      "Usage: TARNWICK source destination [prefix [logging]]",
      "  source       directory whose files are moved, oldest first",
      "  destination  directory the files are moved into",
      "  prefix       only files whose names begin with it are moved; none: every",
      "               file; give * for every file when the logging switch follows",
      "  logging      YES appends a line for each move to TARNWICK.LOG",
  };
  return kText;
}

const std::string& OntoItselfText() {
  static const std::string kText = "Source and destination are one folder: nothing moved.";
  return kText;
}

const std::string& BusyText() {
  static const std::string kText = "Another run is moving files of these folders: nothing moved.";
  return kText;
}

Refusal CheckDirectories(files::FileLayer& files, dos::Dos& dos, const std::string& from,
                         const std::string& to) {
  if (from.empty() || to.empty()) return Refusal::kUsage;
  std::string a;
  std::string b;
  if (!CompletedFolder(files, from, a) || !CompletedFolder(files, to, b)) return Refusal::kNone;
  bool same = false;
  if (!dos.same_folder(a, b, same).ok()) return Refusal::kNone;
  if (same) return Refusal::kOntoItself;
  for (const std::string* folder : {&a, &b}) {
    if (!dos.hold_folder(*folder).ok() &&
        fail::AccessNumber(fail::ExtendedOf(dos)) == fail::kPermissionDenied) {
      return Refusal::kBusy;
    }
  }
  return Refusal::kNone;
}

}  // namespace run
