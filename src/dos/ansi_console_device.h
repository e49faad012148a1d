// The console device of a machine whose display is a terminal's screen.
// Until the screen has drawn anything, what is written goes to the terminal
// as text at its own cursor, below what was there before, as DOS writes on
// a screen it has not cleared (the usage of --help, a line before the first
// screen); from the screen's first drawing on, teletype into display
// memory.
#pragma once

#include <cstddef>

#include "dos/ansi_screen.h"
#include "dos/char_device.h"

namespace dos {

class AnsiConsoleDevice final : public CharDevice {
 public:
  AnsiConsoleDevice(const AnsiScreen& screen, CharDevice& text, CharDevice& teletype)
      : screen_(screen), text_(text), teletype_(teletype) {}

  size_t write(const char* bytes, size_t count) override {
    if (!on_screen_ && screen_.untouched()) return text_.write(bytes, count);
    on_screen_ = true;
    return teletype_.write(bytes, count);
  }

 private:
  const AnsiScreen& screen_;
  CharDevice& text_;
  CharDevice& teletype_;
  bool on_screen_ = false;
};

}  // namespace dos
