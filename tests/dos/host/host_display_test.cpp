// The host display on a descriptor: the screen reaches it (a pipe standing
// in for the terminal), the terminal is given back when the display goes,
// and a pipe is no terminal. What the screen draws is tested in
// tests/dos/ansi_screen_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/console_fixture.h"
#include "dos/host/host_display.h"
#include "pipe.h"

namespace {

using dos::host::HostDisplay;
using tw_host_test::Pipe;

struct DisplayRig {
  Pipe pipe;
  std::unique_ptr<HostDisplay> display;
  tw_console_test::ConsoleDos dos;
  std::unique_ptr<console::Console> console;

  DisplayRig() {
    HostDisplay::Options options;
    options.fd = pipe.write_end();
    options.interval_ns = 0;
    display = std::make_unique<HostDisplay>(options);
    console = std::make_unique<console::Console>(dos, *display);
    console->OPENCONSOLE();
  }
};

TEST(HostDisplay, StartScreenReachesTheTerminalInColourAndUtf8) {
  DisplayRig rig;
  EXPECT_EQ(rig.pipe.Drain(), "");  // opening draws nothing
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  const std::string bytes = rig.pipe.Drain();
  EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos);      // cursor hidden
  EXPECT_NE(bytes.find("\x1b[0;91;40m"), std::string::npos);  // light red on black
  EXPECT_NE(bytes.find("\xE2\x96\x92"), std::string::npos);   // medium shade
  EXPECT_EQ(rig.display->bytes_written(), bytes.size());
}

TEST(HostDisplay, TheCursorComesBackAtTheEnd) {
  DisplayRig rig;
  console::STARTSCREEN(*rig.console);
  rig.console->PLACECURSOR(12, 24);
  rig.console->SHOWLINE("x");
  rig.pipe.Drain();
  rig.console->CLOSECONSOLE();
  EXPECT_EQ(rig.pipe.Drain(), "\x1b[13;1H\x1b[?25h");
  rig.console.reset();
  rig.display.reset();
  EXPECT_EQ(rig.pipe.Drain(), "\x1b[0m");
}

TEST(HostDisplay, APipeIsNoTerminal) {
  Pipe pipe;
  EXPECT_FALSE(HostDisplay::Suitable(pipe.write_end()));
}

}  // namespace
