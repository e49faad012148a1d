// A character device that stands behind a standard handle: the console when
// the machine has a display, the printer when one is configured.
#pragma once

#include <cstddef>

namespace dos {

class CharDevice {
 public:
  virtual ~CharDevice() = default;
  // Writes the bytes as DOS writes to the device (the console: at the
  // cursor, teletype style). Returns the number of bytes taken.
  virtual size_t write(const char* bytes, size_t count) = 0;
};

}  // namespace dos
