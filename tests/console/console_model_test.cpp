// The console model on a memory display: the item rule, line ends and the
// scroll, the number form, clears, the viewport, range errors, attributes,
// and the cursor after a report written through the teletype device.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "console_fixture.h"
#include "dos/video_teletype.h"
#include "fail/errors.h"
#include "fail/raise.h"
#include "support/raised.h"

namespace {

using tw_console_test::Rig;

// Reads n cells from a row and column on, wrapping at the end of a row.
std::string ReadFrom(const Rig& rig, int row, int column, int n) {
  // Row and column count from 1. The wrap comes after the read, so 80 cells from column 1 stay on
  // one row. The row has no upper limit here, so callers must keep the span on the screen.
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += static_cast<char>(rig.At(row, column).character);
    if (++column > 80) {
      column = 1;
      ++row;
    }
  }
  return text;
}

// The attribute takes the foreground's low four bits, the background's low three bits shifted left
// by four, and 80h for blink when the foreground is 16 or more. For 28 on 0 that is 0Ch plus 80h,
// 8Ch; for 7 on 14 the background drops to 6, giving 67h.
TEST(ConsoleAttribute, ProgramPairsBlinkAndHighBackgrounds) {
  struct Case {
    uint8_t foreground, background, attribute;
  };
  const Case cases[] = {
      {12, 0, 0x0C},  {7, 0, 0x07},  {15, 6, 0x6F},
      {14, 6, 0x6E},  {28, 0, 0x8C},  // blinking light red
      {7, 14, 0x67},                  // background 14 shows as brown
      {16, 15, 0xF0}, {31, 7, 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::AttributeOf(c.foreground, c.background), c.attribute)
        << int(c.foreground) << " on " << int(c.background);
  }
  // A monochrome EGA keeps a background only for reverse video.
  EXPECT_EQ(console::AttributeOf(15, 6, true), 0x0F);
  EXPECT_EQ(console::AttributeOf(0, 7, true), 0x70);
  // Background 15 drops to 7 and so still counts as reverse video: 70h plus foreground 8 gives
  // 78h.
  EXPECT_EQ(console::AttributeOf(8, 15, true), 0x78);
}

// A number that is not negative gets a blank where the minus sign would stand, and every number
// ends in a blank, so 1 takes three cells.
TEST(ConsoleNumber, Form) {
  EXPECT_EQ(console::NumberText(0), " 0 ");
  EXPECT_EQ(console::NumberText(1), " 1 ");
  EXPECT_EQ(console::NumberText(-5), "-5 ");
  EXPECT_EQ(console::NumberText(-12), "-12 ");
  EXPECT_EQ(console::NumberText(2147483647), " 2147483647 ");
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the literal could
  // not be negated as one.
  EXPECT_EQ(console::NumberText(-2147483647 - 1), "-2147483648 ");
}

struct ItemCase {
  const char* name;
  int row, column;  // placed here first
  int prefix;       // characters printed before the item
  int length;       // the item: a text of this length, or -1 for the number 1
  bool end_line;
  int start_row, start_column;  // where the item's first cell lands
  // Column 81 means the row is full and the cursor has not yet moved to the next one.
  int cursor_row, cursor_column;
};

class ConsoleItem : public ::testing::TestWithParam<ItemCase> {};

// The rows are filled directly in display memory after the clear, in attribute 1Fh. A cell found
// in 07h was therefore written by the console, and a letter still in place shows a cell it left
// alone.
TEST_P(ConsoleItem, LandsAndLeavesTheCursor) {
  const ItemCase& c = GetParam();
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.PLACECURSOR(c.row, c.column);
  // PLACECURSOR refuses column 81, so a full row can only be reached by printing up to it; the
  // prefix does that.
  if (c.prefix > 0) rig.console.SHOWTEXT(std::string(static_cast<size_t>(c.prefix), 'p'));
  const std::string item =
      c.length < 0 ? console::NumberText(1) : std::string(static_cast<size_t>(c.length), 'x');
  if (c.length < 0) {
    rig.console.SHOWNUMBER(1);
  } else {
    rig.console.SHOWTEXT(item);
  }
  if (c.end_line) rig.console.ENDLINE();

  EXPECT_EQ(rig.console.cursor_row(), c.cursor_row);
  EXPECT_EQ(rig.console.cursor_column(), c.cursor_column);
  if (!item.empty()) {
    EXPECT_EQ(ReadFrom(rig, c.start_row, c.start_column, int(item.size())), item);
    EXPECT_EQ(rig.At(c.start_row, c.start_column).attribute, 0x07);
  }
  // A wrapped item leaves the rest of the row it did not fit in as it was.
  if (c.start_row != c.row && c.prefix == 0) {
    // Cases with a prefix are left out because the prefix itself overwrites letters in this row.
    EXPECT_EQ(rig.Row(c.row), std::string(80, char('A' + c.row - 1)));
  }
}

// An item that does not fit in the rest of the row starts on the next one, unless it already
// starts at column 1. Column 24 leaves 80 - 24 + 1 = 57 cells, so 57 characters fit and 58 move to
// row 13. The number 1 needs three cells and wraps when 78 are used, but not at 77. From column 1,
// 170 characters fill rows 5 and 6 and put 10 on row 7, leaving the cursor at column 11.
INSTANTIATE_TEST_SUITE_P(
    Rule, ConsoleItem,
    ::testing::Values(ItemCase{"Full80ThenLineEnd", 5, 1, 0, 80, true, 5, 1, 6, 1},
                      ItemCase{"Text81", 5, 1, 0, 81, false, 5, 1, 6, 2},
                      ItemCase{"Full80StaysOnColumn81", 5, 1, 0, 80, false, 5, 1, 5, 81},
                      ItemCase{"Text58AtColumn24Wraps", 12, 24, 0, 58, false, 13, 1, 13, 59},
                      ItemCase{"Text57AtColumn24Fits", 12, 24, 0, 57, false, 12, 24, 12, 81},
                      ItemCase{"EmptyThenLineEnd", 5, 10, 0, 0, true, 5, 10, 6, 1},
                      ItemCase{"EmptyOnFullRowStays", 5, 1, 80, 0, false, 5, 1, 5, 81},
                      ItemCase{"NumberWithRoom2Wraps", 5, 1, 78, -1, false, 6, 1, 6, 4},
                      ItemCase{"NumberWithRoom3Fits", 5, 1, 77, -1, false, 5, 78, 5, 81},
                      ItemCase{"LongItemFromColumn1Wraps", 5, 1, 0, 170, false, 5, 1, 7, 11}),
    [](const auto& info) { return std::string(info.param.name); });

// The 80 characters leave the cursor at column 81 without scrolling; only the line end scrolls. If
// filling the row scrolled as well, the text would end up on row 22 instead of 23.
TEST(ConsoleLineEnd, FullBottomRowScrollsOnce) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.PLACECURSOR(24, 1);
  rig.console.SHOWLINE(std::string(80, 'x'));
  EXPECT_EQ(rig.console.cursor_row(), 24);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.Row(23), std::string(80, 'x'));
  EXPECT_EQ(rig.Row(22), std::string(80, 'W'));  // moved up one row, not two
  EXPECT_EQ(rig.Row(24), std::string(80, ' '));
}

TEST(ConsoleLineEnd, ScrollAtRow23MovesOnlyTheViewport) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.SETVIEWPORT(11, 23);
  rig.console.SETCOLOURS(14, 6);
  rig.console.PLACECURSOR(23, 5);
  rig.console.ENDLINE();
  EXPECT_EQ(rig.console.cursor_row(), 23);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  // Each row now holds the letter of the row below it: row 11 shows L, which FillRows put on row
  // 12.
  for (int row = 11; row <= 22; ++row) EXPECT_EQ(rig.Row(row), std::string(80, char('A' + row)));
  for (int column = 1; column <= 80; ++column) {
    // The row that scrolls in is blank in the current colours, 14 on 6, not in those of the rows
    // that moved.
    EXPECT_EQ(rig.At(23, column), (dos::Cell{0x20, 0x6E}));
  }
  for (int row : {1, 10, 24, 25}) EXPECT_EQ(rig.Row(row), std::string(80, char('A' + row - 1)));
}

TEST(ConsoleLineEnd, Row25IsAllowedAndScrollsTheViewport) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.SETVIEWPORT(11, 23);
  // Taken before the refused calls, to show that a raise leaves the console's state as it was.
  const console::ConsoleState before = rig.console.state();
  for (int row : {10, 24}) {
    EXPECT_RAISES(rig.console.PLACECURSOR(row, 1), fail::ErrorCode(fail::kIllegalFunctionCall))
        << "row " << row;
    EXPECT_EQ(rig.console.state(), before);
  }
  rig.console.PLACECURSOR(25, 7);
  // A line end on row 25 scrolls the viewport, not row 25, and brings the cursor back to the
  // viewport's bottom row.
  rig.console.ENDLINE();
  EXPECT_EQ(rig.console.cursor_row(), 23);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.Row(11), std::string(80, 'L'));  // row 12 moved up
  EXPECT_EQ(rig.Row(23), std::string(80, ' '));
  EXPECT_EQ(rig.Row(25), std::string(80, 'Y'));
}

// With top and bottom equal there is no row to move up, so the scroll comes down to blanking the
// row. SETVIEWPORT has already put the cursor at its first column.
TEST(ConsoleLineEnd, SingleRowViewportIsBlanked) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.SETVIEWPORT(5, 5);
  rig.console.SHOWTEXT("abc");
  rig.console.ENDLINE();
  EXPECT_EQ(rig.Row(5), std::string(80, ' '));
  EXPECT_EQ(rig.Row(4), std::string(80, 'D'));
  EXPECT_EQ(rig.Row(6), std::string(80, 'F'));
  EXPECT_EQ(rig.console.cursor_row(), 5);
  EXPECT_EQ(rig.console.cursor_column(), 1);
}

// From row 25 the cursor goes to the viewport's bottom row, 23, and on that row it stays there;
// elsewhere it goes down one. The screen snapshot proves that no cell is touched.
TEST(ConsoleNextRow, MovesWithoutScrolling) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.SETVIEWPORT(11, 23);
  const std::vector<dos::Cell> screen = rig.video.cells();
  rig.console.PLACECURSOR(25, 9);
  rig.console.NEXTROW();
  EXPECT_EQ(rig.console.cursor_row(), 23);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  rig.console.NEXTROW();
  EXPECT_EQ(rig.console.cursor_row(), 23);
  rig.console.PLACECURSOR(12, 40);
  rig.console.NEXTROW();
  EXPECT_EQ(rig.console.cursor_row(), 13);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.video.cells(), screen);
}

TEST(ConsoleClear, BlanksViewportAndLastRowInTheCurrentColours) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  rig.console.SETVIEWPORT(11, 23);
  rig.console.SETCOLOURS(15, 6);
  rig.console.PLACECURSOR(20, 30);
  rig.console.CLEARVIEWPORT();
  for (int row = 1; row <= 25; ++row) {
    // Row 25 lies outside the viewport, yet a clear blanks it too; rows 1 to 10 and 24 must keep
    // their letters and attribute 1Fh.
    const bool blanked = (row >= 11 && row <= 23) || row == 25;
    for (int column = 1; column <= 80; ++column) {
      const dos::Cell expected =
          blanked ? dos::Cell{0x20, 0x6F} : dos::Cell{uint8_t('A' + row - 1), 0x1F};
      ASSERT_EQ(rig.At(row, column), expected) << row << "," << column;
    }
  }
  EXPECT_EQ(rig.console.cursor_row(), 11);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  // The display counts from 0, so row 11, column 1 is position 10, 0.
  EXPECT_EQ(rig.video.display_cursor(), (dos::Position{10, 0}));
}

// A clear that follows another one: whatever was drawn since, by the
// console or by the command interpreter it handed the screen to, is blank
// again in the colours of the second clear, on the display and redirected.
TEST(ConsoleClear, AgainBlanksWhatWasDrawnSince) {
  struct Case {
    const char* name;
    bool redirected;
    // Runs between the two clears. The lambdas capture nothing, which lets them convert to this
    // plain function pointer.
    void (*between)(Rig&);
    uint8_t top, bottom, attribute;
  };
  const Case cases[] = {
      {"nothing, redirected", true, [](Rig&) {}, 1, 24, 0x07},
      {"nothing, on the display", false, [](Rig&) {}, 1, 24, 0x07},
      {"a line", false, [](Rig& r) { r.console.SHOWLINE("Moveing C:\\IN\\A to C:\\OUT\\A"); }, 1,
       24, 0x07},
      {"a line on row 25", false,
       [](Rig& r) {
         r.console.PLACECURSOR(25, 1);
         r.console.SHOWTEXT("last row");
       },
       1, 24, 0x07},
      {"other colours, redirected", true, [](Rig& r) { r.console.SETCOLOURS(15, 6); }, 1, 24, 0x6F},
      {"a scroll", false,
       [](Rig& r) {
         r.console.PLACECURSOR(24, 1);
         r.console.SHOWLINE("scrolled up");
       },
       1, 24, 0x07},
      {"the interpreter drew", false,
       [](Rig& r) {
         // FillRows writes past the console, as another program would, so a clear that relied only
         // on the console's own record of its writes would leave these letters standing.
         r.console.RELEASESCREEN();
         r.FillRows();
         r.console.RECLAIMSCREEN();
       },
       1, 24, 0x07},
      {"the interpreter drew, redirected", true,
       [](Rig& r) {
         r.console.RELEASESCREEN();
         r.FillRows();
         r.console.RECLAIMSCREEN();
       },
       1, 24, 0x07},
  };
  for (const Case& c : cases) {
    // A fresh machine for each case, so no drawing or colours carry over from the one before.
    Rig rig(c.redirected);
    rig.console.CLEARVIEWPORT();
    c.between(rig);
    rig.console.CLEARVIEWPORT();
    for (int row = 1; row <= 25; ++row) {
      if ((row < c.top || row > c.bottom) && row != 25) continue;
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(rig.At(row, column), (dos::Cell{0x20, c.attribute}))
            << c.name << ": " << row << "," << column;
      }
    }
  }
}

TEST(ConsoleViewport, SettingItChangesNothingOnScreen) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.FillRows();
  const std::vector<dos::Cell> screen = rig.video.cells();
  // Placed away from the viewport's top so that the cursor's move to row 11, column 1 shows.
  rig.console.PLACECURSOR(20, 30);
  rig.console.SETVIEWPORT(11, 23);
  EXPECT_EQ(rig.video.cells(), screen);
  EXPECT_EQ(rig.console.cursor_row(), 11);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.console.state().viewport_top, 11);
  EXPECT_EQ(rig.console.viewport_bottom(), 23);
}

// Viewport, colours and cursor are set to distinctive values first, so that a refused call that
// reset or partly applied its arguments would show in the state comparison.
TEST(ConsoleRange, BadArgumentsRaiseIllegalFunctionCallAndChangeNothing) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.console.SETVIEWPORT(11, 23);
  rig.console.SETCOLOURS(14, 6);
  rig.console.PLACECURSOR(12, 15);
  struct Case {
    const char* name;
    void (*call)(console::Console&);
  };
  const Case cases[] = {
      {"foreground -1", [](console::Console& c) { c.SETCOLOURS(-1, 0); }},
      {"foreground 32", [](console::Console& c) { c.SETCOLOURS(32, 0); }},
      {"background -1", [](console::Console& c) { c.SETCOLOURS(7, -1); }},
      {"background 16", [](console::Console& c) { c.SETCOLOURS(7, 16); }},
      {"column 0", [](console::Console& c) { c.PLACECURSOR(12, 0); }},
      {"column 81", [](console::Console& c) { c.PLACECURSOR(12, 81); }},
      {"row 26", [](console::Console& c) { c.PLACECURSOR(26, 1); }},
      {"row 0", [](console::Console& c) { c.PLACECURSOR(0, 1); }},
      {"top 0", [](console::Console& c) { c.SETVIEWPORT(0, 5); }},
      {"top above bottom", [](console::Console& c) { c.SETVIEWPORT(6, 5); }},
      {"bottom 26", [](console::Console& c) { c.SETVIEWPORT(1, 26); }},
  };
  const console::ConsoleState before = rig.console.state();
  const std::vector<dos::Cell> screen = rig.video.cells();
  for (const Case& c : cases) {
    EXPECT_RAISES(c.call(rig.console), fail::ErrorCode(fail::kIllegalFunctionCall)) << c.name;
    EXPECT_EQ(rig.console.state(), before) << c.name;
  }
  EXPECT_EQ(rig.video.cells(), screen);
  // The edges are in range.
  rig.console.SETCOLOURS(31, 15);
  // These calls need no expectation: a raise here would escape the test body and fail the test.
  rig.console.SETCOLOURS(0, 0);
  rig.console.SETVIEWPORT(1, 25);
  rig.console.PLACECURSOR(25, 80);
}

TEST(ConsoleRange, TheFailingPlaceIsTheCaller) {
  Rig rig;
  std::optional<fail::Raised> stop;
  // The call must stay on the line directly below this one; anything put between them, even a
  // comment, makes the expected line wrong.
  const uint_least32_t line = __LINE__ + 1;
  stop = tw_test::RaisedBy([&] { rig.console.SETCOLOURS(40, 0); });
  ASSERT_TRUE(stop) << "not raised";
  EXPECT_EQ(stop->where.line(), line);
}

// Output to handle 1 goes through the teletype onto the same display the console draws on, so the
// report must begin where the console left the cursor.
TEST(Teletype, TheReportStartsAtTheConsolesCursor) {
  Rig rig;
  dos::VideoTeletype tty(rig.video);
  rig.dos.console_device = &tty;
  console::STARTSCREEN(rig.console);
  rig.console.CLEARVIEWPORT();
  rig.console.SETCOLOURS(14, 6);
  rig.console.PLACECURSOR(12, 15);
  rig.console.SHOWTEXT("Moving A");
  rig.console.SHOWNUMBER(3);
  // What the fatal stop does: bytes to handle 1, NEXTROW at each line end.
  size_t done = 0;
  const std::string report = "\r\nDisk full in line 1 of module TARNWICK\r\n";
  rig.dos.write(dos::kStdOut, report.data(), report.size(), done);
  // The report bypassed the console, whose own cursor is still on row 12. One NEXTROW for each of
  // the report's two line ends brings it to row 14, where the teletype stopped.
  rig.console.NEXTROW();
  rig.console.NEXTROW();
  EXPECT_EQ(rig.Row(13).substr(0, 9), "Disk full");
  EXPECT_EQ(rig.At(13, 1).attribute, 0x07);  // the report sets no colours
  // The text takes 8 cells from column 15 and the number 3 cells; the twelfth is still blank from
  // the clear.
  EXPECT_EQ(rig.Row(12).substr(14, 12), "Moving A 3  ");
  EXPECT_EQ(rig.console.cursor_row(), 14);
  rig.console.CLOSECONSOLE();
  // Closing hands the console's cursor to the display: row 14, column 1 is position 13, 0 counted
  // from 0.
  EXPECT_EQ(rig.video.display_cursor(), (dos::Position{13, 0}));
}

}  // namespace
