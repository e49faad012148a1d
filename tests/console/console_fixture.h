// A machine for the console's tests: standard handles that are the console
// or redirected, what was written to standard output and to the printer, a
// printer that can be made to fail, and a memory display.
#pragma once

#include <string>

#include "console/console.h"
#include "dos/char_device.h"
#include "dos/testing/null_dos.h"
#include "dos/video_memory.h"

namespace tw_console_test {

class ConsoleDos : public dos::NullDos {
 public:
  bool stdout_console = true;
  bool stdin_console = true;
  dos::Status printer_status = dos::Status::Ok();
  bool printer_short = false;
  bool stdout_fails = false;
  std::string stdout_bytes;
  std::string printer_bytes;
  dos::CharDevice* console_device = nullptr;  // behind handle 1 when set

  dos::Status device_info(dos::Handle handle, uint16_t& info) override {
    const bool console = handle == dos::kStdOut ? stdout_console : stdin_console;
    info = console ? (dos::kDevIsDevice | dos::kDevConsoleIn | dos::kDevConsoleOut) : 0x0002;
    return dos::Status::Ok();
  }

  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    const char* bytes = static_cast<const char*>(buffer);
    done = 0;
    if (handle == dos::kStdOut) {
      if (console_device) {
        done = console_device->write(bytes, count);
        return dos::Status::Ok();
      }
      if (stdout_fails) return dos::Status::Critical(dos::kCritWriteFault);
      stdout_bytes.append(bytes, count);
      done = count;
      return dos::Status::Ok();
    }
    if (handle == dos::kStdPrn) {
      if (!printer_status.ok()) return printer_status;
      done = printer_short ? 0 : count;
      printer_bytes.append(bytes, done);
      return dos::Status::Ok();
    }
    return NullDos::write(handle, buffer, count, done);
  }
};

// A console on a memory display, opened.
struct Rig {
  ConsoleDos dos;
  dos::MemoryVideo video;
  console::Console console{dos, video};

  explicit Rig(bool redirected = false, dos::MemoryVideo::Setup setup = {}) : video(setup) {
    dos.stdout_console = !redirected;
    console.OPENCONSOLE();
  }

  // The cell at a row and column counted from 1.
  const dos::Cell& At(int row, int column) const {
    return video.at(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
  }
  // The characters of a row, counted from 1.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= video.column_count(); ++column) {
      text += static_cast<char>(At(row, column).character);
    }
    return text;
  }
  // Every row tagged by a letter of its own, in attribute 1Fh.
  void FillRows() {
    for (int row = 1; row <= video.row_count(); ++row) {
      const std::string text(video.column_count(), static_cast<char>('A' + row - 1));
      video.store(static_cast<uint16_t>((row - 1) * video.column_count()), text.data(), text.size(),
                  0x1F);
    }
  }
};

}  // namespace tw_console_test
