/*
 * Builds the POSIX host machine from a MachineSetup, whose drives and working directory are taken
 * over unchanged, and lets MakeMachine give it out as a plain dos::Dos.
 */
#include "support/machine_factory_posix.h"

namespace tw_test {

dos::host::HostConfig HostConfigOf(const MachineSetup& setup) {
  dos::host::HostConfig config;
  config.drives = setup.drives;
  config.working_directory = setup.working_directory;
  return config;
}

std::unique_ptr<dos::host::HostDos> MakeHostDos(const MachineSetup& setup) {
  return std::make_unique<dos::host::HostDos>(HostConfigOf(setup));
}

std::unique_ptr<dos::Dos> MakeMachine(const MachineSetup& setup) { return MakeHostDos(setup); }

}  // namespace tw_test
