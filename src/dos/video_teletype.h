// The console device that DOS puts behind the standard handles when there is
// a display: bytes written to it land at the cursor, teletype style, as the
// direct console output (06h) writes them through the BIOS. A character takes
// the attribute of the cell it lands on; carriage return, line feed and
// backspace move the cursor; a line feed on the last row scrolls the whole
// screen. Every write brings the display up to date, so a prompt is on view
// before the key wait that follows it.
#pragma once

#include "dos/char_device.h"
#include "dos/video.h"

namespace dos {

class VideoTeletype final : public CharDevice {
 public:
  explicit VideoTeletype(Video& video) : video_(video) {}

  size_t write(const char* bytes, size_t count) override;

 private:
  Video& video_;
};

}  // namespace dos
