/*
 * Opens the printer at the first write, even one of no bytes, then offers the rest again until all
 * is taken or nothing more is.
 */
#include "dos/printer_device.h"

namespace dos {

size_t PrinterDevice::write(const char* bytes, size_t count) {
  if (state_ == State::kClosed) state_ = Open() ? State::kOpen : State::kFailed;
  if (state_ != State::kOpen) return 0;
  size_t done = 0;
  while (done < count) {
    const size_t n = WriteSome(bytes + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace dos
