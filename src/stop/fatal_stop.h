// The fatal error stop and the end of the process. A raised stop unwinds to
// the program's entry, which hands it here: the report (or "*Break*") goes
// out through the machine's direct console output at the cursor, every open
// file is closed with its pending output written, a person at the console is
// asked for a key, the console is given back, the keyboard hook and the
// interrupt handlers are taken out, and the exit status comes back for main.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "fail/raise.h"

namespace dos {
class Dos;
class Keyboard;
}  // namespace dos
namespace console {
class Console;
}
namespace files {
class FileLayer;
}

namespace stop {

class FatalStop {
 public:
  FatalStop(dos::Dos& dos, console::Console& console, files::FileLayer& files,
            dos::Keyboard& keyboard);

  // The error stop for what was raised, or the break stop for the break
  // code. Returns the exit status: 255 after an error stop, unchanged (0)
  // after a break stop.
  uint8_t StopRun(const fail::Raised& raised);
  // End of process (the normal end, with stop reason 0, also comes here):
  // files closed, the key wait when the stop reason asks for it, the console
  // given back, the hook and handlers out. Returns the exit status.
  uint8_t EndOfProcess();

  uint16_t reason() const { return reason_; }
  uint8_t exit_status() const { return exit_status_; }

  // The short fixed pause between the prompt and the key wait.
  std::chrono::milliseconds pause_before_key{100};

 private:
  // Writes bytes through the direct console output; every line end in them
  // moves the console's print position to the next row (NEXTROW).
  void Put(std::string_view bytes);
  bool WantsKeyWait() const;
  void KeyWait();

  dos::Dos& dos_;
  console::Console& console_;
  files::FileLayer& files_;
  dos::Keyboard& keyboard_;
  uint16_t reason_ = 0;
  uint8_t exit_status_ = 0;
  bool ended_ = false;
};

}  // namespace stop
