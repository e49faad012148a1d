#include "dos/win/win_machine.h"

namespace dos::win {

void SetUpProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

WinMachine::WinMachine()
    : dos_(WinConfig::FromProcess()),
      display_(WinDisplay::ForStdout()),
      teletype_(video()),
      printer_(WinPrinter::FromEnvironment()),
      keyboard_(true) {
  if (display_) dos_.AttachConsole(&teletype_);
  dos_.AttachPrinter(printer_.get());
  keyboard_.before_wait = [this] { video().flush(); };
  keyboard_.Start();
}

}  // namespace dos::win
