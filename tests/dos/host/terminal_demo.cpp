// A small program inside the test binary: when TW_TERMINAL_DEMO names a file,
// the binary does not run its tests but draws a run's screens on its
// standard output through the host display, writes "done" to that file and
// waits to be killed, so that a terminal test can read the screen back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "dos/host/host_display.h"
#include "dos/testing/null_dos.h"
#include "dos/video_teletype.h"

namespace {

class DemoDos : public dos::NullDos {
 public:
  explicit DemoDos(dos::CharDevice& console) : console_(console) {}
  dos::Status device_info(dos::Handle, uint16_t& info) override {
    info = dos::kDevIsDevice | dos::kDevConsoleIn | dos::kDevConsoleOut;
    return dos::Status::Ok();
  }
  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    if (handle != dos::kStdOut) return NullDos::write(handle, buffer, count, done);
    done = console_.write(static_cast<const char*>(buffer), count);
    return dos::Status::Ok();
  }

 private:
  dos::CharDevice& console_;
};

void Done(const char* marker, const char* text) {
  if (FILE* f = std::fopen(marker, "w")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

int RunDemo(const char* marker) {
  auto display = dos::host::HostDisplay::ForStdout();
  if (!display) {
    Done(marker, "no display");
    return 3;
  }
  dos::VideoTeletype teletype(*display);
  DemoDos machine(teletype);
  console::Console screen(machine, *display);
  screen.OPENCONSOLE();
  console::STARTSCREEN(screen);
  screen.CLEARVIEWPORT();
  screen.SETCOLOURS(15, 6);
  screen.PLACECURSOR(12, 24);
  screen.SHOWLINE("Atempting to move C:\\SPOOL\\IN\\0000012A.MSG");
  screen.SETCOLOURS(7, 0);
  for (int block = 1; block <= 2000; ++block) {
    screen.SETCOLOURS(14, 6);
    screen.PLACECURSOR(12, 15);
    screen.SHOWTEXT("Moving C:\\SPOOL\\IN\\0000012A.MSG to D:\\SPOOL\\OUT");
    screen.SHOWNUMBER(block);
    screen.ENDLINE();
    screen.SETCOLOURS(7, 0);
  }
  screen.SETCOLOURS(28, 1);
  screen.PLACECURSOR(14, 1);
  screen.SHOWTEXT("blink");
  screen.SETCOLOURS(7, 0);
  screen.PLACECURSOR(15, 1);
  const std::string report = "\r\nDisk full in line 1 of module TARNWICK\r\n";
  size_t done = 0;
  machine.write(dos::kStdOut, report.data(), report.size(), done);
  screen.NEXTROW();
  screen.NEXTROW();
  screen.CLOSECONSOLE();
  display.reset();
  Done(marker, "done");
  for (;;) pause();
}

const bool demo_ran = [] {
  const char* marker = std::getenv("TW_TERMINAL_DEMO");
  if (marker && *marker) std::_Exit(RunDemo(marker));
  return false;
}();

}  // namespace
