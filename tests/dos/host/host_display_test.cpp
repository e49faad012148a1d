// The host display drawing into a pipe: what reaches the terminal, that
// nothing is drawn twice, colours, character forms, coalescing and the
// cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/console_fixture.h"
#include "dos/host/host_display.h"
#include "pipe.h"

namespace {

using dos::host::HostDisplay;
using tw_host_test::Pipe;

HostDisplay::Options Immediate(int fd, bool utf8 = true, bool colour = true) {
  HostDisplay::Options options;
  options.fd = fd;
  options.utf8 = utf8;
  options.colour = colour;
  options.interval_ns = 0;
  return options;
}

struct DisplayRig {
  Pipe pipe;
  std::unique_ptr<HostDisplay> display;
  tw_console_test::ConsoleDos dos;
  std::unique_ptr<console::Console> console;

  explicit DisplayRig(HostDisplay::Options options) {
    options.fd = pipe.write_end();
    display = std::make_unique<HostDisplay>(options);
    console = std::make_unique<console::Console>(dos, *display);
    console->OPENCONSOLE();
  }
};

TEST(HostDisplay, StartScreenReachesTheTerminalInColourAndUtf8) {
  DisplayRig rig(Immediate(-1));
  EXPECT_EQ(rig.pipe.Drain(), "");  // opening draws nothing
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  const std::string bytes = rig.pipe.Drain();
  EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos);  // cursor hidden
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);    // no alternate screen
  EXPECT_EQ(bytes.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[0;91;40m"), std::string::npos);  // light red on black
  EXPECT_NE(bytes.find("\xE2\x96\x92"), std::string::npos);   // medium shade
  EXPECT_NE(bytes.find("\xE2\x96\x84"), std::string::npos);   // lower half block
  EXPECT_EQ(bytes.find('\xB1'), std::string::npos);
}

TEST(HostDisplay, NothingIsDrawnTwice) {
  DisplayRig rig(Immediate(-1));
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  rig.pipe.Drain();
  // The same cells again: not a byte.
  rig.console->CLEARVIEWPORT();
  rig.console->CLEARVIEWPORT();
  rig.display->flush();
  EXPECT_EQ(rig.pipe.Drain(), "");
  // One cell: its position, colours and character only.
  rig.console->SETCOLOURS(14, 6);
  rig.console->PLACECURSOR(12, 15);
  rig.console->SHOWTEXT("M");
  rig.display->flush();
  EXPECT_EQ(rig.pipe.Drain(), "\x1b[12;15H\x1b[0;93;43mM");
}

TEST(HostDisplay, BlinkAndBrightColours) {
  DisplayRig rig(Immediate(-1));
  rig.console->CLEARVIEWPORT();
  rig.pipe.Drain();
  rig.console->SETCOLOURS(28, 1);
  rig.console->SHOWTEXT("b");
  rig.console->SETCOLOURS(15, 6);
  rig.console->SHOWTEXT("w");
  EXPECT_EQ(rig.pipe.Drain(), "\x1b[1;1H\x1b[0;5;91;44mb\x1b[0;97;43mw");
}

TEST(HostDisplay, WithoutColourOnlyCharacters) {
  DisplayRig rig(Immediate(-1, true, false));
  console::STARTSCREEN(*rig.console);
  rig.console->SETCOLOURS(15, 6);
  rig.console->SHOWTEXT("status");
  rig.display->flush();
  const std::string bytes = rig.pipe.Drain();
  EXPECT_EQ(bytes.find("\x1b[0;"), std::string::npos);
  EXPECT_NE(bytes.find("status"), std::string::npos);
  // A colour change alone draws nothing.
  rig.console->SETCOLOURS(14, 6);
  rig.console->PLACECURSOR(11, 1);  // over the "status" text
  rig.console->SHOWTEXT("s");
  rig.display->flush();
  EXPECT_EQ(rig.pipe.Drain(), "");
}

TEST(HostDisplay, PlainBytesNeverCarryControls) {
  DisplayRig rig(Immediate(-1, false, true));
  rig.console->CLEARVIEWPORT();
  rig.pipe.Drain();
  rig.console->SHOWTEXT(
      std::string("\xB1\x1B\x9B\x07"
                  "A\x00",
                  6));
  const std::string bytes = rig.pipe.Drain();
  EXPECT_EQ(bytes, std::string("\x1b[1;1H\xB1??") + "?A ");
}

TEST(HostDisplay, Utf8ShowsThePcGlyphsOfControlCodes) {
  DisplayRig rig(Immediate(-1));
  rig.console->CLEARVIEWPORT();
  rig.pipe.Drain();
  rig.console->SHOWTEXT(std::string("\x1B\x9B\x01", 3));
  EXPECT_EQ(rig.pipe.Drain(), "\x1b[1;1H\xE2\x86\x90\xC2\xA2\xE2\x98\xBA");  // ← ¢ ☺
}

TEST(HostDisplay, BurstsAreCoalescedAndFlushBringsTheLastState) {
  HostDisplay::Options options = Immediate(-1);
  options.interval_ns = 60'000'000'000;
  DisplayRig rig(options);
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  const uint64_t after_start = rig.display->draws();
  for (int block = 1; block <= 1000; ++block) {
    rig.console->PLACECURSOR(12, 15);
    rig.console->SHOWTEXT("Moving X");
    rig.console->SHOWNUMBER(block);
    rig.console->ENDLINE();
  }
  EXPECT_EQ(rig.display->draws(), after_start);
  rig.pipe.Drain();
  rig.display->flush();
  const std::string bytes = rig.pipe.Drain();
  EXPECT_NE(bytes.find("Moving X 1000"), std::string::npos) << bytes;
  EXPECT_LT(bytes.size(), 200u);
}

// Each file's status line is cleared, then written, then stands while the
// file moves. A due draw shows the line that stood, not the one just
// cleared: drawn at the clear, every draw of a run would show it blank.
TEST(HostDisplay, ADueDrawShowsTheScreenThatStood) {
  HostDisplay::Options options = Immediate(-1);
  options.interval_ns = 1'000'000;
  DisplayRig rig(options);
  rig.display->flush();
  rig.pipe.Drain();
  for (const char* name : {"FIRST", "SECOND"}) {
    rig.console->CLEARVIEWPORT();
    rig.console->SHOWTEXT(name);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the move
  }
  rig.console->CLEARVIEWPORT();
  const std::string bytes = rig.pipe.Drain();
  EXPECT_NE(bytes.find("FIRST"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("SECOND"), std::string::npos) << bytes;
}

TEST(HostDisplay, TheCursorComesBackAtTheEnd) {
  DisplayRig rig(Immediate(-1));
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

TEST(HostDisplay, ResyncDrawsTheWholeScreenAgain) {
  DisplayRig rig(Immediate(-1));
  console::STARTSCREEN(*rig.console);
  rig.console->RELEASESCREEN();
  rig.pipe.Drain();
  rig.console->RECLAIMSCREEN();
  rig.display->flush();
  const std::string bytes = rig.pipe.Drain();
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(bytes.find("\xE2\x96\x92"), std::string::npos);
}

// The common 80x24 terminal: DOS row r on the terminal's row r - 1, row 1
// (blank for the whole run) never drawn, the console starting on row 2.
TEST(HostDisplay, ATerminalOf24RowsShowsRowsTwoToTwentyFive) {
  HostDisplay::Options options = Immediate(-1);
  options.hidden_rows = 1;
  DisplayRig rig(options);
  EXPECT_EQ(rig.console->cursor_row(), 2);
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  const std::string screen = rig.pipe.Drain();
  EXPECT_NE(screen.find("\x1b[1;1H"), std::string::npos);  // DOS row 2
  EXPECT_EQ(screen.find("\x1b[25;"), std::string::npos);
  const struct {
    int row;
    int column;
    std::string moved;
  } cases[] = {{12, 24, "\x1b[11;24H"}, {25, 1, "\x1b[24;1H"}, {11, 80, "\x1b[10;80H"}};
  for (const auto& c : cases) {
    rig.console->PLACECURSOR(c.row, c.column);
    rig.console->SHOWTEXT("x");
    rig.display->flush();
    const std::string bytes = rig.pipe.Drain();
    EXPECT_TRUE(bytes.starts_with(c.moved) && bytes.ends_with("x")) << c.row << bytes.substr(1);
  }
}

TEST(HostDisplay, APipeIsNoTerminal) {
  Pipe pipe;
  EXPECT_FALSE(HostDisplay::Suitable(pipe.write_end()));
}

}  // namespace
