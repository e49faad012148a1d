// Before the start screen: a run needs a source and a destination, they
// must not be one folder of the host, and no other run may be working on
// either. Each refusal shows its text and ends the run with exit status 255
// before anything is listed or moved.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"
#include "files/file_layer.h"

namespace run {

enum class Refusal { kNone, kUsage, kOntoItself, kBusy };

// The usage text, one line per element.
const std::vector<std::string>& UsageText();
// The one-line text of the onto-itself refusal.
const std::string& OntoItselfText();
// The one-line text of the refusal when another run holds a folder.
const std::string& BusyText();

// Which refusal, if any, the two directory arguments call for. Directories
// that cannot be completed or looked up are left for the run to meet; only a
// pair the machine confirms to be one folder is refused. Otherwise both
// folders are held for the rest of the run, and one that another run holds
// is refused: two runs on one folder would take each other's new files for
// free names.
Refusal CheckDirectories(files::FileLayer& files, dos::Dos& dos, const std::string& from,
                         const std::string& to);

}  // namespace run
