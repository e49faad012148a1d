// Recognising an earlier move on one drive. Where a folder has no rename
// that never replaces, a rename is a link and an unlink; a run stopped
// between the two leaves one file under both names, and the next run finds
// the destination's name taken by the source itself. That source was moved
// already: its own name goes, and no second name is made.
#pragma once

#include <string>
#include <vector>

#include "files/file_layer.h"

namespace transfer {

// Whether one of the taken names in the destination is the very file the
// source names (same device and inode, unchanged). Opens and closes a file
// of its own; looks at nothing when no name was taken.
bool IsEarlierMove(files::FileLayer& files, const std::string& SOURCE,
                   const std::vector<std::string>& taken);

}  // namespace transfer
