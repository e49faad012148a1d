// The console device of a machine with a display. Until the display has
// drawn anything, what is written goes to the terminal as text at its own
// cursor, below what was there before, as DOS writes on a screen it has not
// cleared (the usage of --help, a line before the first screen); from the
// display's first drawing on, teletype into display memory.
#pragma once

#include <cstddef>

#include "dos/char_device.h"
#include "dos/host/host_display.h"

namespace dos::host {

class HostConsoleDevice final : public CharDevice {
 public:
  HostConsoleDevice(const HostDisplay& display, CharDevice& text, CharDevice& teletype)
      : display_(display), text_(text), teletype_(teletype) {}

  size_t write(const char* bytes, size_t count) override {
    if (!on_display_ && display_.untouched()) return text_.write(bytes, count);
    on_display_ = true;
    return teletype_.write(bytes, count);
  }

 private:
  const HostDisplay& display_;
  CharDevice& text_;
  CharDevice& teletype_;
  bool on_display_ = false;
};

}  // namespace dos::host
