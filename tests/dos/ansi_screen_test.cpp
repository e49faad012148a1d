// The screen drawn on an ANSI terminal: what reaches the terminal, that
// nothing is drawn twice, colours, character forms, coalescing on the
// terminal's clock, the cursor, a terminal that is gone, the output of
// another program kept, and what the environment and the terminal's
// answers say.
#include "dos/ansi_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/console_fixture.h"

namespace {

using dos::AnsiScreen;

// A terminal that keeps what it is sent, on a clock the test sets.
class StringScreen final : public AnsiScreen {
 public:
  StringScreen(const Options& options, std::string& sent) : AnsiScreen(options), sent_(sent) {}
  ~StringScreen() override { Finish(); }

  int64_t now = 0;
  bool gone_terminal = false;
  int drawing = 0;
  int released = 0;

 private:
  bool Send(const std::string& bytes) override {
    if (gone_terminal) return false;
    sent_ += bytes;
    return true;
  }
  int64_t NowNs() override { return now; }
  void Drawing() override { ++drawing; }
  void Released() override { ++released; }

  std::string& sent_;
};

AnsiScreen::Options Immediate(bool utf8 = true, bool colour = true) {
  AnsiScreen::Options options;
  options.utf8 = utf8;
  options.colour = colour;
  options.interval_ns = 0;
  return options;
}

struct ScreenRig {
  std::string sent;
  std::unique_ptr<StringScreen> display;
  tw_console_test::ConsoleDos dos;
  std::unique_ptr<console::Console> console;

  explicit ScreenRig(const AnsiScreen::Options& options) {
    display = std::make_unique<StringScreen>(options, sent);
    console = std::make_unique<console::Console>(dos, *display);
    console->OPENCONSOLE();
  }
  std::string Drain() { return std::exchange(sent, {}); }
};

TEST(AnsiScreen, StartScreenReachesTheTerminalInColourAndUtf8) {
  ScreenRig rig(Immediate());
  EXPECT_EQ(rig.Drain(), "");  // opening draws nothing
  EXPECT_TRUE(rig.display->untouched());
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  EXPECT_FALSE(rig.display->untouched());
  EXPECT_EQ(rig.display->drawing, 1);
  const std::string bytes = rig.Drain();
  EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos);  // cursor hidden
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);    // no alternate screen
  EXPECT_EQ(bytes.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[0;91;40m"), std::string::npos);  // light red on black
  EXPECT_NE(bytes.find("\xE2\x96\x92"), std::string::npos);   // medium shade
  EXPECT_NE(bytes.find("\xE2\x96\x84"), std::string::npos);   // lower half block
  EXPECT_EQ(bytes.find('\xB1'), std::string::npos);
}

TEST(AnsiScreen, NothingIsDrawnTwice) {
  ScreenRig rig(Immediate());
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  rig.Drain();
  // The same cells again: not a byte.
  rig.console->CLEARVIEWPORT();
  rig.console->CLEARVIEWPORT();
  rig.display->flush();
  EXPECT_EQ(rig.Drain(), "");
  // One cell: its position, colours and character only.
  rig.console->SETCOLOURS(14, 6);
  rig.console->PLACECURSOR(12, 15);
  rig.console->SHOWTEXT("M");
  rig.display->flush();
  EXPECT_EQ(rig.Drain(), "\x1b[12;15H\x1b[0;93;43mM");
}

TEST(AnsiScreen, BlinkAndBrightColours) {
  ScreenRig rig(Immediate());
  rig.console->CLEARVIEWPORT();
  rig.Drain();
  rig.console->SETCOLOURS(28, 1);
  rig.console->SHOWTEXT("b");
  rig.console->SETCOLOURS(15, 6);
  rig.console->SHOWTEXT("w");
  EXPECT_EQ(rig.Drain(), "\x1b[1;1H\x1b[0;5;91;44mb\x1b[0;97;43mw");
}

TEST(AnsiScreen, WithoutColourOnlyCharacters) {
  ScreenRig rig(Immediate(true, false));
  console::STARTSCREEN(*rig.console);
  rig.console->SETCOLOURS(15, 6);
  rig.console->SHOWTEXT("status");
  rig.display->flush();
  const std::string bytes = rig.Drain();
  EXPECT_EQ(bytes.find("\x1b[0;"), std::string::npos);
  EXPECT_NE(bytes.find("status"), std::string::npos);
  // A colour change alone draws nothing.
  rig.console->SETCOLOURS(14, 6);
  rig.console->PLACECURSOR(11, 1);  // over the "status" text
  rig.console->SHOWTEXT("s");
  rig.display->flush();
  EXPECT_EQ(rig.Drain(), "");
}

TEST(AnsiScreen, PlainBytesNeverCarryControls) {
  ScreenRig rig(Immediate(false, true));
  rig.console->CLEARVIEWPORT();
  rig.Drain();
  rig.console->SHOWTEXT(
      std::string("\xB1\x1B\x9B\x07"
                  "A\x00",
                  6));
  const std::string bytes = rig.Drain();
  EXPECT_EQ(bytes, std::string("\x1b[1;1H\xB1??") + "?A ");
}

TEST(AnsiScreen, Utf8ShowsThePcGlyphsOfControlCodes) {
  ScreenRig rig(Immediate());
  rig.console->CLEARVIEWPORT();
  rig.Drain();
  rig.console->SHOWTEXT(std::string("\x1B\x9B\x01", 3));
  EXPECT_EQ(rig.Drain(), "\x1b[1;1H\xE2\x86\x90\xC2\xA2\xE2\x98\xBA");  // ← ¢ ☺
}

TEST(AnsiScreen, BurstsAreCoalescedAndFlushBringsTheLastState) {
  AnsiScreen::Options options = Immediate();
  options.interval_ns = 60'000'000'000;
  ScreenRig rig(options);
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  const uint64_t after_start = rig.display->draws();
  for (int block = 1; block <= 1000; ++block) {
    rig.console->PLACECURSOR(12, 15);
    rig.console->SHOWTEXT("Moving X");
    rig.console->SHOWNUMBER(block);
    rig.console->ENDLINE();
    rig.display->now += 1'000'000;  // a millisecond a block
  }
  EXPECT_EQ(rig.display->draws(), after_start);
  rig.Drain();
  rig.display->flush();
  const std::string bytes = rig.Drain();
  EXPECT_NE(bytes.find("Moving X 1000"), std::string::npos) << bytes;
  EXPECT_LT(bytes.size(), 200u);
}

// Each file's status line is cleared, then written, then stands while the
// file moves. A due draw shows the line that stood, not the one just
// cleared: drawn at the clear, every draw of a run would show it blank.
TEST(AnsiScreen, ADueDrawShowsTheScreenThatStood) {
  AnsiScreen::Options options = Immediate();
  options.interval_ns = 1'000'000;
  ScreenRig rig(options);
  rig.display->flush();
  rig.Drain();
  for (const char* name : {"FIRST", "SECOND"}) {
    rig.console->CLEARVIEWPORT();
    rig.console->SHOWTEXT(name);
    rig.display->now += 3'000'000;  // the move
  }
  rig.console->CLEARVIEWPORT();
  const std::string bytes = rig.Drain();
  EXPECT_NE(bytes.find("FIRST"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("SECOND"), std::string::npos) << bytes;
}

TEST(AnsiScreen, TheCursorComesBackAtTheEnd) {
  ScreenRig rig(Immediate());
  console::STARTSCREEN(*rig.console);
  rig.console->PLACECURSOR(12, 24);
  rig.console->SHOWLINE("x");
  rig.Drain();
  rig.console->CLOSECONSOLE();
  EXPECT_EQ(rig.Drain(), "\x1b[13;1H\x1b[?25h");
  rig.console.reset();
  rig.display.reset();
  EXPECT_EQ(rig.Drain(), "\x1b[0m");
}

TEST(AnsiScreen, ResyncDrawsTheWholeScreenAgain) {
  ScreenRig rig(Immediate());
  console::STARTSCREEN(*rig.console);
  rig.console->RELEASESCREEN();
  rig.Drain();
  rig.console->RECLAIMSCREEN();
  rig.display->flush();
  const std::string bytes = rig.Drain();
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(bytes.find("\xE2\x96\x92"), std::string::npos);
}

// The common 80x24 terminal: DOS row r on the terminal's row r - 1, row 1
// (blank for the whole run) never drawn, the console starting on row 2.
TEST(AnsiScreen, ATerminalOf24RowsShowsRowsTwoToTwentyFive) {
  AnsiScreen::Options options = Immediate();
  options.hidden_rows = 1;
  ScreenRig rig(options);
  EXPECT_EQ(rig.console->cursor_row(), 2);
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  const std::string screen = rig.Drain();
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
    const std::string bytes = rig.Drain();
    EXPECT_TRUE(bytes.starts_with(c.moved) && bytes.ends_with("x")) << c.row << bytes.substr(1);
  }
}

// Ctrl+Z: the terminal given back on its last row for the shell, and the
// whole screen drawn again when the run goes on.
TEST(AnsiScreen, SuspendGivesTheTerminalBackAndResumeDrawsItAgain) {
  ScreenRig rig(Immediate());
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  rig.Drain();
  rig.display->Suspend();
  EXPECT_EQ(rig.Drain(), "\x1b[25;1H\x1b[0m\x1b[?25h\r\n");
  rig.display->Resume();
  const std::string bytes = rig.Drain();
  EXPECT_TRUE(bytes.starts_with("\x1b[?25l\x1b[0m\x1b[H\x1b[2J")) << bytes.substr(1);
  EXPECT_NE(bytes.find("\xE2\x96\x92"), std::string::npos);
}

// A terminal that hangs up: the run goes on unseen, the terminal is let go
// once, and nothing more is drawn or sent, not even at the end.
TEST(AnsiScreen, AGoneTerminalIsSentNothingMore) {
  ScreenRig rig(Immediate());
  console::STARTSCREEN(*rig.console);
  rig.display->flush();
  rig.Drain();
  rig.display->gone_terminal = true;
  rig.console->SHOWTEXT("lost");
  EXPECT_EQ(rig.display->released, 1);
  rig.display->gone_terminal = false;
  const uint64_t draws = rig.display->draws();
  rig.console->SHOWTEXT("more");
  rig.display->flush();
  rig.display->Suspend();
  rig.display->Resume();
  EXPECT_EQ(rig.display->draws(), draws);
  rig.console.reset();
  rig.display.reset();
  EXPECT_EQ(rig.Drain(), "");
}

// Another program printed from where the console left the cursor: with the
// terminal's answer the rows it wrote stay as it wrote them until the run
// writes them, and the console goes on at that cursor; on the last row it
// may have scrolled, and an answer outside the screen says nothing: then
// the screen is drawn again.
TEST(AnsiScreen, AForeignProgramsRowsStayUntilTheRunWritesThem) {
  const struct {
    int hidden_rows;
    int row;  // the terminal's answer, counted from 1
    int column;
    bool kept;
    int console_row;  // where the console goes on, counted from 1
  } cases[] = {
      {0, 15, 1, true, 15}, {0, 14, 7, true, 14}, {1, 14, 1, true, 15},
      {0, 25, 1, false, 0}, {1, 24, 1, false, 0}, {0, 15, 81, false, 0},
  };
  for (const auto& c : cases) {
    AnsiScreen::Options options = Immediate();
    options.hidden_rows = c.hidden_rows;
    ScreenRig rig(options);
    console::STARTSCREEN(*rig.console);
    rig.console->SETCOLOURS(7, 0);
    for (int row : {20, 13}) {
      rig.console->PLACECURSOR(row, 1);
      rig.console->SHOWTEXT("A");
    }
    rig.console->PLACECURSOR(13, 1);
    rig.console->RELEASESCREEN();
    rig.Drain();
    rig.display->NoteForeignCursor(c.row, c.column);
    rig.console->RECLAIMSCREEN();
    rig.display->flush();
    const std::string bytes = rig.Drain();
    EXPECT_EQ(bytes.find("\x1b[2J") == std::string::npos, c.kept) << c.row << bytes.substr(1);
    if (!c.kept) continue;
    EXPECT_EQ(rig.console->cursor_row(), c.console_row) << c.row;
    // The same cell again: nothing below the program's rows, but the
    // program's row is drawn as the run has it.
    rig.console->PLACECURSOR(20, 1);
    rig.console->SHOWTEXT("A");
    rig.display->flush();
    EXPECT_EQ(rig.Drain(), "") << c.row;
    rig.console->PLACECURSOR(13, 1);
    rig.console->SHOWTEXT("A");
    rig.display->flush();
    EXPECT_NE(rig.Drain().find('A'), std::string::npos) << c.row;
  }
}

TEST(AnsiScreen, OptionsFromTheEnvironmentAndTheTerminalsSize) {
  using Environment = std::map<std::string, std::string>;
  const struct {
    Environment environment;
    int rows;
    bool utf8;
    bool colour;
    int hidden_rows;
  } cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, 25, true, true, 0},
      {{{"LANG", "de_DE.utf8"}}, 50, true, true, 0},
      {{{"LANG", "C"}}, 25, false, true, 0},
      {{}, 25, false, true, 0},
      // The first that is set decides, an empty one is not set.
      {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, 25, false, true, 0},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, 25, true, true, 0},
      {{{"LANG", "C.UTF-8"}, {"NO_COLOR", "1"}}, 25, true, false, 0},
      {{{"LANG", "C.UTF-8"}, {"NO_COLOR", ""}}, 25, true, true, 0},
      {{{"TERM", "dumb"}}, 25, false, false, 0},
      {{{"TERM", "xterm"}}, 24, false, true, 1},
  };
  for (const auto& c : cases) {
    const AnsiScreen::Options options = dos::AnsiScreenOptions(
        [&](const char* name) -> const char* {
          const auto found = c.environment.find(name);
          return found == c.environment.end() ? nullptr : found->second.c_str();
        },
        c.rows);
    const std::string label = c.environment.empty() ? "-" : c.environment.begin()->second;
    EXPECT_EQ(options.utf8, c.utf8) << label;
    EXPECT_EQ(options.colour, c.colour) << label;
    EXPECT_EQ(options.hidden_rows, c.hidden_rows) << label;
  }
  EXPECT_TRUE(dos::TermIsDumb("dumb"));
  EXPECT_FALSE(dos::TermIsDumb("xterm"));
  EXPECT_FALSE(dos::TermIsDumb(nullptr));
  const struct {
    int rows;
    int columns;
    bool fits;
  } sizes[] = {{25, 80, true}, {24, 80, true}, {60, 200, true}, {23, 80, false}, {25, 79, false}};
  for (const auto& s : sizes) {
    EXPECT_EQ(dos::AnsiScreenFits(s.rows, s.columns), s.fits) << s.rows << "x" << s.columns;
  }
}

TEST(AnsiScreen, TheCursorAnswerIsFoundBehindWhatCameBefore) {
  const struct {
    std::string bytes;
    bool found;
    int row;
    int column;
  } cases[] = {
      {"\x1b[12;1R", true, 12, 1},     {"abc\x1b[3;80R", true, 3, 80},  // keys typed ahead of it
      {"\x1b[1\x1b[5;6R", true, 5, 6},  // a cut sequence, then the answer
      {"\x1b[12;", false, 0, 0},        // not yet whole
      {"\x1b[;1R", false, 0, 0},       {"\x1b[0;0R", false, 0, 0},  // no such place
      {"\x1b[12;1H", false, 0, 0},                                  // another sequence
      {"12;1R", false, 0, 0},
  };
  for (const auto& c : cases) {
    int row = 0;
    int column = 0;
    EXPECT_EQ(dos::ParseCursorReport(c.bytes, row, column), c.found) << c.bytes.substr(1);
    if (c.found) {
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(column, c.column);
    }
  }
}

}  // namespace
