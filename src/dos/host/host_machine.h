// The whole machine on a POSIX host, as the entry builds it
// (dos/assembled_machine.h): the process set up (the terminal given back on
// a crash, a file-size limit a short write), the display of a terminal of
// at least 80x24, and the keyboard with the interrupt signals as the break
// key. With a display, what is written before the screen first draws goes
// to the terminal as plain text at its own cursor.
#pragma once

#include <memory>

#include "dos/ansi_console_device.h"
#include "dos/assembled_machine.h"
#include "dos/host/host_display.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_keyboard.h"
#include "dos/host/host_printer.h"

namespace dos::host {

// Sets the process up for the machine: a crash or an uncaught exception gives
// the terminal back, and a file-size limit makes a write come back short
// instead of ending the process.
void SetUpProcess();

struct PosixParts {
  using Dos = HostDos;
  using Display = HostDisplay;
  using Printer = HostPrinter;
  using Keyboard = HostKeyboard;
  static void SetUpProcess() { host::SetUpProcess(); }
  static PlainCharset Charset();
};

class HostMachine : public AssembledMachine<PosixParts> {
 public:
  HostMachine(int argc, char** argv, char** envp);

 private:
  std::unique_ptr<AnsiConsoleDevice> console_;
};

}  // namespace dos::host
