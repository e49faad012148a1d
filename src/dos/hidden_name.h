// The hidden names under which a machine keeps a file's body where the host
// cannot make a nameless one: a leading dot, so the name has no DOS form and
// the program never sees it, and the run that made it, so that a later run
// can tell whether that run is gone and remove what it left behind after a
// power cut or a kill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// What every name below begins with: a host's listing of what runs left in
// a folder looks at these names only.
inline constexpr std::string_view kHiddenPrefix = ".tarnwick-";

// ".tarnwick-<run>-<n>.tmp": `run` is the host's token for the running
// process (letters, digits and dots), `n` counts within the run.
std::string HiddenName(std::string_view run, uint64_t n);

// The run that made a hidden name; false for any other name.
bool HiddenNameRun(std::string_view name, std::string& run);

// ".tarnwick-pending-<run>-<n>": the record that ties a copy to its source
// until the source is deleted (written in the file, or carried in the name
// behind a '_', see pending_record.h). No sweep takes it for a body; the
// run that holds the folder next settles it.
std::string PendingName(std::string_view run, uint64_t n);
// The run that made a pending record, of either kind; false for any other
// name.
bool PendingNameRun(std::string_view name, std::string& run);

// ".tarnwick-aside-<run>-<n>": where an empty file stands for the moment it
// is checked before its delete. No sweep ever removes such a name: a file
// that could not be put back stays there for a person to see.
std::string AsideName(std::string_view run, uint64_t n);

}  // namespace dos
