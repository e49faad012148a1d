// Before the start screen: a run needs a source and a destination, and they
// must not be one folder of the host. Either refusal shows its text and ends
// the run with exit status 255 before anything is listed or moved.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"
#include "files/file_layer.h"

namespace run {

enum class Refusal { kNone, kUsage, kOntoItself };

// The usage text, one line per element.
const std::vector<std::string>& UsageText();
// The one-line text of the onto-itself refusal.
const std::string& OntoItselfText();

// Which refusal, if any, the two directory arguments call for. Directories
// that cannot be completed or looked up are left for the run to meet; only a
// pair the machine confirms to be one folder is refused.
Refusal CheckDirectories(files::FileLayer& files, dos::Dos& dos, const std::string& from,
                         const std::string& to);

}  // namespace run
