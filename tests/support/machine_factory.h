// The machine the tests of the program run on. The build chooses its one
// implementation (machine_factory_posix.cpp on a POSIX host), so that no test
// above the machine interface names a machine: they get the DOS services
// through this function, on drives a TempDrives maps.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dos/dos.h"

namespace tw_test {

struct MachineSetup {
  // Drive letter (capital) to host folder.
  std::map<char, std::string> drives;
  // The host folder the current drive and directory follow from.
  std::string working_directory;
};

std::unique_ptr<dos::Dos> MakeMachine(const MachineSetup& setup);

}  // namespace tw_test
