// Faults below the machine's interface: the POSIX machine's own system calls
// (its table of host calls) failed one at a time, for the fault build of the
// program. From the environment:
//   TARNWICK_HOST_FAULTS       "write#3=ENOSPC" (the third write fails with
//                              ENOSPC), "rename=EINVAL" (every one fails), as
//                              many as wanted, separated by commas
//   TARNWICK_HOST_FAULT_COUNT  file that gets the call counts at the end of
//                              the process, one "kind=count" pair per word
// Kinds: open, tmpfile (an open that makes a nameless file), read, write,
// flush, truncate, stat, link, rename, unlink, date, lease, lock.
#pragma once

#include <string>

namespace tw_test {

// Puts the faulty calls in the machine's table. False, with the reason, when
// the variable cannot be read.
bool InstallHostFaults(std::string& error);

// Writes the counts where TARNWICK_HOST_FAULT_COUNT says (nothing when unset).
void WriteHostFaultCounts();

}  // namespace tw_test
