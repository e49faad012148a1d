// The Windows machine behind MakeMachine, for the tests of that machine
// itself (tests/dos/win), which need what only it has.
#pragma once

#include <memory>

#include "dos/win/win_dos.h"
#include "support/machine_factory.h"

namespace tw_test {

dos::win::WinConfig WinConfigOf(const MachineSetup& setup);
std::unique_ptr<dos::win::WinDos> MakeWinDos(const MachineSetup& setup);

}  // namespace tw_test
