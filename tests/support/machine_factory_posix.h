// The POSIX machine behind MakeMachine, for the tests of that machine itself
// (tests/dos/host), which need what only it has.
#pragma once

#include <memory>

#include "dos/host/host_dos.h"
#include "support/machine_factory.h"

namespace tw_test {

dos::host::HostConfig HostConfigOf(const MachineSetup& setup);
std::unique_ptr<dos::host::HostDos> MakeHostDos(const MachineSetup& setup);

}  // namespace tw_test
