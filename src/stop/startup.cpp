/*
 * Turns the system's version into an early exit status, writing the error text to standard output
 * for 2.00 to 2.09.
 */
#include "stop/startup.h"

#include <string>

#include "dos/dos.h"
#include "fail/message_table.h"

namespace stop {

std::optional<uint8_t> StartupRefusal(dos::Dos& dos) {
  const dos::Version v = dos.version();
  // Zero is a real exit status here, so callers must test for a value, not for nonzero.
  if (v.major < 2) return 0;
  if (v.major == 2 && v.minor < 10) {
    std::string text(fail::MessageText(fail::kMsgRunTimeError));
    text += fail::MessageText(fail::kMsgR6004);
    size_t done = 0;
    (void)dos.write(dos::kStdOut, text.data(), text.size(), done);
    return 255;
  }
  return std::nullopt;
}

}  // namespace stop
