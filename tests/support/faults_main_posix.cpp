// The program as the reliability sweeps run it: the same entry on the POSIX
// host machine, every call of the program through the fault-injecting machine
// (faults from TARNWICK_FAULTS, call counts to TARNWICK_FAULT_COUNT).
#include "dos/host/host_machine.h"
#include "dos/testing/fault_entry.h"
#include "run/entry.h"

int main(int argc, char** argv, char** envp) {
  dos::host::HostMachine host(argc, argv, envp);
  dos::FaultEntry faults(host.dos(), &dos::host::KillProcess);
  if (!faults.ok()) return 2;
  return run::Main(host.machine(faults.machine()));
}
