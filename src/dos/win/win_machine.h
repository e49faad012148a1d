// The whole machine on Windows, as the entry builds it: no system dialog
// for a drive without a medium, the DOS services on the drives, the display
// of a console of at least 80x25 or display memory alone, the console device
// (or the plain text of standard output) and the printer behind their handles, and the keyboard
// with the console's control events.
#pragma once

#include <memory>
#include <string>

#include "dos/machine.h"
#include "dos/plain_text.h"
#include "dos/video_memory.h"
#include "dos/video_teletype.h"
#include "dos/win/win_display.h"
#include "dos/win/win_dos.h"
#include "dos/win/win_keyboard.h"
#include "dos/win/win_printer.h"

namespace dos::win {

// Sets the process up for the machine: device trouble is answered by the
// machine, never by a dialog box.
void SetUpProcess();

class WinMachine {
 public:
  WinMachine();
  ~WinMachine();
  WinMachine(const WinMachine&) = delete;
  WinMachine& operator=(const WinMachine&) = delete;

  WinDos& dos() { return dos_; }
  Machine machine() { return {dos_, video(), keyboard_}; }
  Machine machine(Dos& dos) { return {dos, video(), keyboard_}; }

 private:
  struct ProcessSetUp {
    ProcessSetUp() { SetUpProcess(); }
  };
  Video& video() { return display_ ? static_cast<Video&>(*display_) : memory_only_; }
  // Writes out the plain text of an unfinished line.
  void FlushPlain();

  ProcessSetUp set_up_;
  WinDos dos_;
  std::unique_ptr<WinDisplay> display_;
  MemoryVideo memory_only_;
  VideoTeletype teletype_;
  // Without a display, standard output gets plain text (TARNWICK_CHARSET).
  std::unique_ptr<PlainText> plain_;
  std::string pending_;  // plain text not yet written: the start of a line
  std::unique_ptr<WinPrinter> printer_;
  WinKeyboard keyboard_;
};

}  // namespace dos::win
