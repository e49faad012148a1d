// The program as the reliability sweeps run it: the same entry on the POSIX
// host machine, every call of the program through the fault-injecting machine
// (faults from TARNWICK_FAULTS, call counts to TARNWICK_FAULT_COUNT), and
// the machine's own system calls below it through the faulty table of host
// calls (TARNWICK_HOST_FAULTS, TARNWICK_HOST_FAULT_COUNT).
#include <iostream>
#include <string>

#include "dos/host/host_machine.h"
#include "dos/testing/fault_entry.h"
#include "run/entry.h"
#include "support/host_faults.h"

int main(int argc, char** argv, char** envp) {
  std::string error;
  if (!tw_test::InstallHostFaults(error)) {
    std::cerr << "TARNWICK_HOST_FAULTS: " << error << "\n";
    return 2;
  }
  int status = 0;
  {
    dos::host::HostMachine host(argc, argv, envp);
    dos::FaultEntry faults(host.dos(), &dos::host::KillProcess);
    if (!faults.ok()) return 2;
    status = run::Main(host.machine(faults.machine()));
  }
  tw_test::WriteHostFaultCounts();
  return status;
}
