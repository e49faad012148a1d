// The whole machine on Windows, as the entry builds it
// (dos/assembled_machine.h): no system dialog for a drive without a medium,
// the display of a console of at least 80x25, the printer (PRN unless
// named), and the keyboard with the console's control events. Without a
// display, standard output gets the plain text a whole line at a time.
#pragma once

#include <string>

#include "dos/assembled_machine.h"
#include "dos/win/win_display.h"
#include "dos/win/win_dos.h"
#include "dos/win/win_keyboard.h"
#include "dos/win/win_printer.h"

namespace dos::win {

struct WinParts {
  using Dos = WinDos;
  using Display = WinDisplay;
  using Printer = WinPrinter;
  using Keyboard = WinKeyboard;
  // Device trouble is answered by the machine, never by a dialog box.
  static void SetUpProcess();
  static PlainCharset Charset();
};

class WinMachine : public AssembledMachine<WinParts> {
 public:
  WinMachine();
  ~WinMachine();

 private:
  // Writes out the plain text of an unfinished line.
  void FlushPlain();

  std::string pending_;  // plain text not yet written: the start of a line
};

}  // namespace dos::win
