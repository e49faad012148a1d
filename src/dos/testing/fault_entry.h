// The entry's part in the fault-injecting test build of the program: the
// machine wrapped in a FaultyDos whose faults come from the environment.
// Linked into the test build only; the shipped program has no such hook.
//   TARNWICK_FAULTS      faults as FaultyDos reads them, e.g. "any#17=code:5",
//                        "write#3=short", "any#40=kill" (killed before call 40)
//   TARNWICK_FAULT_COUNT file that gets the call counts at the end of the
//                        process, one "kind=count" pair per word
#pragma once

#include "dos/testing/faulty_dos.h"

namespace dos {

// Ends the process at once, with no clean-up at all, as a power cut would:
// by SIGKILL where the host has it, else by the quickest exit there is.
[[noreturn]] void KillProcess();

class FaultEntry {
 public:
  // `kill` ends the process at once, as a power cut would (the host's
  // SIGKILL).
  FaultEntry(Dos& inner, FaultyDos::KillFunction kill);
  ~FaultEntry();
  FaultEntry(const FaultEntry&) = delete;
  FaultEntry& operator=(const FaultEntry&) = delete;

  // False when TARNWICK_FAULTS could not be read (the reason is on
  // standard error).
  bool ok() const { return ok_; }
  FaultyDos& machine() { return machine_; }

 private:
  void WriteCounts();

  FaultyDos machine_;
  bool ok_ = true;
};

}  // namespace dos
