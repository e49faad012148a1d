// The whole machine on a POSIX host, as the entry builds it: the process set
// up (the terminal given back on a crash, a file-size limit a short write),
// the DOS services on the host's drives, the display of a terminal of at
// least 80x24 or display memory alone, the console device (or, without a
// display, the plain text of standard output) and the printer behind their
// handles, and the keyboard with the interrupt signals as the
// break key.
#pragma once

#include <memory>

#include "dos/ansi_console_device.h"
#include "dos/host/host_display.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_keyboard.h"
#include "dos/host/host_printer.h"
#include "dos/machine.h"
#include "dos/plain_text.h"
#include "dos/video_memory.h"
#include "dos/video_teletype.h"

namespace dos::host {

// Sets the process up for the machine: a crash or an uncaught exception gives
// the terminal back, and a file-size limit makes a write come back short
// instead of ending the process.
void SetUpProcess();

class HostMachine {
 public:
  HostMachine(int argc, char** argv, char** envp);
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  HostDos& dos() { return dos_; }
  // The machine for the program, with the host's own DOS services or, for
  // the test build, another machine wrapped around them.
  Machine machine() { return {dos_, video(), keyboard_}; }
  Machine machine(Dos& dos) { return {dos, video(), keyboard_}; }

 private:
  struct ProcessSetUp {
    ProcessSetUp() { SetUpProcess(); }
  };

  Video& video() { return display_ ? static_cast<Video&>(*display_) : memory_only_; }

  ProcessSetUp set_up_;
  HostDos dos_;
  // A terminal of at least 80x24 gets the screen; otherwise the console
  // writes plain lines to standard output and the cells stay in memory.
  std::unique_ptr<HostDisplay> display_;
  MemoryVideo memory_only_;
  VideoTeletype teletype_;
  // Standard output as text for the host (TARNWICK_CHARSET=cp437 keeps the
  // DOS bytes): behind handle 1 without a display; with one, until the
  // display first draws.
  std::unique_ptr<PlainText> plain_;
  std::unique_ptr<AnsiConsoleDevice> console_;
  // The printer for Ctrl+P, where TARNWICK_PRINTER names one.
  std::unique_ptr<HostPrinter> printer_;
  HostKeyboard keyboard_;
};

}  // namespace dos::host
