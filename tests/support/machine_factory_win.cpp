/*
 * Builds the Windows machine from a MachineSetup, with the drive folders and the working directory
 * turned into UTF-16 on the way, and lets MakeMachine give it out as a plain dos::Dos.
 */
#include "support/machine_factory_win.h"

#include "support/utf16.h"

namespace tw_test {

dos::win::WinConfig WinConfigOf(const MachineSetup& setup) {
  dos::win::WinConfig config;
  for (const auto& [letter, folder] : setup.drives) config.drives[letter] = Utf16(folder);
  config.working_directory = Utf16(setup.working_directory);
  return config;
}

std::unique_ptr<dos::win::WinDos> MakeWinDos(const MachineSetup& setup) {
  return std::make_unique<dos::win::WinDos>(WinConfigOf(setup));
}

std::unique_ptr<dos::Dos> MakeMachine(const MachineSetup& setup) { return MakeWinDos(setup); }

}  // namespace tw_test
