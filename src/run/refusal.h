// Before the start screen: a run needs a source and a destination that the
// machine could take, a prefix that is only the start of a file name and
// that a DOS name can begin with, folders whose texts the listing's command
// cannot misread and that fit its length, a working folder on a drive, and
// two different folders, none of which (the working folder neither) another
// run is working on. Each refusal shows its text, gives its one line to the
// host's error stream, and ends the run with exit status 255 before
// anything is listed or moved.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"
#include "files/file_layer.h"

namespace run {

enum class Refusal {
  kNone,
  kUsage,           // a directory argument missing
  kArguments,       // the machine could not take them (its own sentence)
  kPrefix,          // the prefix holds more than the start of a name
  kNoNameStart,     // no DOS name can begin with the prefix
  kFolderText,      // a folder text holds <, > or |
  kSlashedSource,   // the source holds a slash, a switch to the listing
  kLongCommand,     // the listing's command would pass its length
  kNoWorkingDrive,  // the working folder lies on no drive
  kWorkingBusy,     // another run works in the working folder
  kOwnFiles,        // the prefix would take the run's own list file or log
  kOntoItself,      // source and destination are one folder
  kBusy,            // another run holds a folder
};

// The folder a directory text stands for, as the run's own paths reach it:
// a name joined to the text and completed, then the name taken off again.
// False when it cannot be completed.
bool CompletedFolder(files::FileLayer& files, const std::string& dir, std::string& folder);

// The usage text, one line per element.
const std::vector<std::string>& UsageText();
// The one-line text of a refusal other than kUsage and kArguments.
const std::string& RefusalText(Refusal refusal);

// The one line a refusal gives the host's error stream.
std::string RefusalNote(Refusal refusal, const std::string& text);

// Which refusal, if any, the arguments call for. The working folder is held
// first, for the rest of the run: two runs there would share the list file
// and the log. Directories that cannot be completed or looked up are left
// for the run to meet; only a pair the machine confirms to be one folder is
// refused. Otherwise both folders are held for the rest of the run, and one
// that another run holds is refused: two runs on one folder would take each
// other's new files for free names.
Refusal CheckArguments(files::FileLayer& files, dos::Dos& dos, const std::string& from,
                       const std::string& to, const std::string& prefix);

}  // namespace run
