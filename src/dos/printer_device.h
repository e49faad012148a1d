// The printer behind handle 4, as every host has it: opened at its first
// write; a printer that cannot be opened, or takes fewer bytes than it was
// given, makes the write come back short, and one that could not be opened
// is not tried again. The host opens it and hands it the bytes.
#pragma once

#include <cstddef>

#include "dos/char_device.h"

namespace dos {

class PrinterDevice : public CharDevice {
 public:
  size_t write(const char* bytes, size_t count) final;

 protected:
  // Opens the printer; false when it cannot be opened.
  virtual bool Open() = 0;
  // Hands the printer some of the bytes: how many it took, 0 for none.
  virtual size_t WriteSome(const char* bytes, size_t count) = 0;

 private:
  enum class State { kClosed, kOpen, kFailed };
  State state_ = State::kClosed;
};

}  // namespace dos
