#include "run/interim_stop.h"

#include <string>

#include "fail/message_table.h"

namespace run {

uint8_t InterimStop(dos::Dos& dos, files::FileLayer& files, console::Console& console,
                    const fail::Stop& stop) {
  (void)files.CloseAll();
  const std::string text = "\r\n" + std::string(fail::MessageText(stop.reason)) + "\r\n";
  size_t done = 0;
  // A report that cannot be written is lost; the end goes on regardless.
  (void)dos.write(dos::kStdOut, text.data(), text.size(), done);
  try {
    console.CLOSECONSOLE();
  } catch (const fail::Stop&) {
  }
  return stop.reason == fail::kBreakCode ? 0 : 255;
}

}  // namespace run
