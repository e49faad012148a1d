// Recognising an earlier delivery. A run stopped between publishing a copy
// and deleting its source (a kill, a power cut) leaves the whole file in both
// folders; the next run finds the copy's name taken. A taken name that holds
// a file of the source's length, its date and time as the destination keeps
// them, and its bytes is this file's earlier delivery: the source goes
// without a second copy.
#pragma once

#include <string>

#include "files/file_layer.h"

namespace transfer {

// Whether the file named `candidate` is a whole copy of the source, by
// length, date and time, and bytes. Opens and closes its own files, so a
// copy that follows still reads the source from its first byte.
bool IsEarlierDelivery(files::FileLayer& files, const std::string& SOURCE,
                       const std::string& candidate);

}  // namespace transfer
