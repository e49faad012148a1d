// TARNWICK: moves the files of one directory into another, oldest first.
// The entry builds the machine on the host and runs the program on it.
#include "dos/host/host_machine.h"
#include "run/entry.h"

int main(int argc, char** argv, char** envp) {
  dos::host::HostMachine host(argc, argv, envp);
  return run::Main(host.machine());
}
