#include "dos/host/host_machine.h"

#include <csignal>

#include "dos/host/host_signals.h"
#include "dos/host/host_terminal.h"

namespace dos::host {

void SetUpProcess() {
  AddCrashRestore(&RestoreTerminalDisplay);
  InstallCrashHandlers();
  std::signal(SIGXFSZ, SIG_IGN);
}

void KillProcess() {
  std::raise(SIGKILL);
  std::_Exit(137);
}

HostMachine::HostMachine(int argc, char** argv, char** envp)
    : dos_(HostConfig::FromProcess(argc, argv, envp)),
      display_(HostDisplay::ForStdout()),
      teletype_(video()),
      printer_(HostPrinter::FromEnvironment()),
      keyboard_(0, printer_ != nullptr) {
  if (display_) dos_.AttachConsole(&teletype_);
  if (printer_) dos_.AttachPrinter(printer_.get());
  // The display is brought up to date before the machine blocks for a key.
  keyboard_.before_wait = [this] { video().flush(); };
  // The interrupt signals are the break key from here on; the keys of the
  // terminal once the first check puts the hook in place.
  keyboard_.Start();
}

}  // namespace dos::host
