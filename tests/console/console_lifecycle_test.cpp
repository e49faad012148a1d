// The console's life on a memory display: what it reads at start, preparing
// the display, the hand-over around the command interpreter and the
// hand-back at the end; displays of other sizes.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console_fixture.h"
#include "dos/video.h"

namespace {

using tw_console_test::Rig;

TEST(ConsoleOpen, ReadsTheDisplayAndChangesNothing) {
  dos::MemoryVideo::Setup setup;
  // The display counts from 0 and the console from 1, so {7, 33} is read back as row 8, column 34.
  setup.cursor = {7, 33};
  setup.shape = 0x0D0E;
  Rig rig(false, setup);
  rig.FillRows();
  const std::vector<dos::Cell> screen = rig.video.cells();
  Rig fresh(false, setup);  // opened on the same display state
  const console::ConsoleState& s = fresh.console.state();
  EXPECT_EQ(s.cursor_row, 8);
  EXPECT_EQ(s.cursor_column, 34);
  EXPECT_EQ(s.screen_rows, 25);
  EXPECT_EQ(s.screen_columns, 80);
  EXPECT_EQ(s.viewport_top, 1);
  // The viewport leaves out the last screen row: 25 rows give a bottom of 24.
  EXPECT_EQ(s.viewport_bottom, 24);
  EXPECT_EQ(s.attribute, 0x07);
  EXPECT_EQ(s.start_cursor_shape, 0x0D0E);
  EXPECT_FALSE(s.display_prepared);
  EXPECT_FALSE(s.output_redirected);
  EXPECT_FALSE(s.input_redirected);
  EXPECT_EQ(s.stream_column, 1);
  EXPECT_FALSE(s.printer_echo);
  // Opening again on a filled screen leaves every cell and the cursor be.
  rig.console.OPENCONSOLE();
  EXPECT_EQ(rig.video.cells(), screen);
  EXPECT_EQ(rig.video.cursor_shape(), 0x0D0E);
  EXPECT_EQ(rig.video.display_cursor(), (dos::Position{7, 33}));
}

// Each opening reads both handles anew, so a flag set by one opening must be cleared by the next
// when its handle is the console again.
TEST(ConsoleOpen, RedirectionFlagsFromTheStandardHandles) {
  Rig rig;
  rig.dos.stdout_console = false;
  rig.dos.stdin_console = true;
  rig.console.OPENCONSOLE();
  EXPECT_TRUE(rig.console.output_redirected());
  EXPECT_FALSE(rig.console.input_redirected());
  rig.dos.stdout_console = true;
  rig.dos.stdin_console = false;
  rig.console.OPENCONSOLE();
  EXPECT_FALSE(rig.console.output_redirected());
  EXPECT_TRUE(rig.console.input_redirected());
}

TEST(ConsoleOpen, CursorOnTheLastRowStartsOnRow24AndScrollsAtPrepare) {
  dos::MemoryVideo::Setup setup;
  // Row 24 counted from 0 is screen row 25, below the viewport, so the console takes row 24
  // instead and owes the display one scroll.
  setup.cursor = {24, 5};
  Rig rig(false, setup);
  EXPECT_EQ(rig.console.cursor_row(), 24);
  // Filled after the opening and before the first touch, so the scroll shows in the letters: row 1
  // gets B from row 2, row 23 gets X from row 24, row 24 turns blank, and row 25 keeps its Y
  // because it lies outside the viewport.
  rig.FillRows();
  rig.console.PLACECURSOR(24, 1);  // the first touch prepares the display
  EXPECT_EQ(rig.Row(1), std::string(80, 'B'));
  EXPECT_EQ(rig.Row(23), std::string(80, 'X'));
  EXPECT_EQ(rig.Row(24), std::string(80, ' '));
  EXPECT_EQ(rig.Row(25), std::string(80, 'Y'));
}

TEST(ConsolePrepare, HidesTheCursorSetsThePaletteAndLeavesGraphics) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  EXPECT_TRUE(rig.console.state().display_prepared);
  EXPECT_EQ(rig.video.cursor_shape(), dos::kCursorHidden);
  EXPECT_EQ(rig.video.palette(), dos::kStandardPalette);
  // A display already in text mode is prepared without a mode set; the graphics case below needs
  // exactly one.
  EXPECT_EQ(rig.video.mode_sets(), 0);

  dos::MemoryVideo::Setup graphics;
  graphics.mode = 0x12;
  Rig drawn(false, graphics);
  drawn.console.CLEARVIEWPORT();
  EXPECT_EQ(drawn.video.mode().mode, dos::kModeText80);
  EXPECT_EQ(drawn.video.mode_sets(), 1);

  // A graphics mode 40 columns wide is left for the 40-column text mode, not the 80-column one.
  dos::MemoryVideo::Setup narrow;
  narrow.mode = 0x0D;
  narrow.columns = 40;
  Rig low(false, narrow);
  low.console.CLEARVIEWPORT();
  EXPECT_EQ(low.video.mode().mode, dos::kModeText40);

  dos::MemoryVideo::Setup cga;
  cga.has_palette = false;
  Rig plain(false, cga);
  plain.console.CLEARVIEWPORT();
  EXPECT_EQ(plain.video.palette_sets(), 0);
}

TEST(ConsoleHandOver, ReleaseShowsAnUnderlineAndReclaimTakesTheCursor) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.console.SETVIEWPORT(11, 23);
  rig.console.PLACECURSOR(12, 5);
  rig.console.RELEASESCREEN();
  EXPECT_EQ(rig.video.cursor_shape(), dos::kCursorUnderline);
  // The console hides its cursor while it works, so the release must move the display's own cursor
  // to the console's place: row 12, column 5 is {11, 4}.
  EXPECT_EQ(rig.video.display_cursor(), (dos::Position{11, 4}));

  // The interpreter writes a little and leaves its cursor on row 15.
  rig.video.place_cursor(0, {14, 20});
  // The console adopts the place where the interpreter left the cursor; {14, 20} is row 15, column
  // 21, inside the viewport of rows 11 to 23, so nothing scrolls.
  rig.console.RECLAIMSCREEN();
  EXPECT_EQ(rig.console.cursor_row(), 15);
  EXPECT_EQ(rig.console.cursor_column(), 21);
  EXPECT_EQ(rig.video.cursor_shape(), dos::kCursorHidden);

  // Below the viewport: the line end rule brings it back.
  rig.console.RELEASESCREEN();
  rig.FillRows();
  // This is row 25, two rows below the viewport. Reclaiming puts the cursor at the start of row 23
  // and scrolls the viewport by one line, which moves the W of row 23 up to row 22.
  rig.video.place_cursor(0, {24, 0});
  rig.console.RECLAIMSCREEN();
  EXPECT_EQ(rig.console.cursor_row(), 23);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.Row(22), std::string(80, 'W'));  // scrolled
  EXPECT_EQ(rig.console.viewport_bottom(), 23);
}

TEST(ConsoleHandOver, AChangedModeIsSetAgain) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.console.SETVIEWPORT(11, 23);
  rig.console.SETCOLOURS(14, 6);
  rig.console.RELEASESCREEN();
  rig.video.set_mode(1);  // the interpreter switched to 40 columns
  // The letters in attribute 1Fh make leftovers visible: after the reclaim row 1 must be blank,
  // and row 25, outside the viewport, must hold a space in the console's own colours.
  rig.FillRows();
  rig.console.RECLAIMSCREEN();
  EXPECT_EQ(rig.video.mode().mode, dos::kModeText80);
  EXPECT_EQ(rig.video.mode().columns, 80);
  // Setting the mode again loses the interpreter's cursor place, so the console starts at the top
  // left of its viewport, which itself survives.
  EXPECT_EQ(rig.console.cursor_row(), 11);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.Row(1), std::string(80, ' '));
  // Foreground 14 on background 6 packs into one attribute as 6 * 16 + 14 = 6Eh.
  EXPECT_EQ(rig.At(25, 1), (dos::Cell{0x20, 0x6E}));
  EXPECT_EQ(rig.video.cursor_shape(), dos::kCursorHidden);
  EXPECT_EQ(rig.console.state().attribute, 0x6E);
}

TEST(ConsoleClose, GivesTheCursorBackWhereTheConsoleStands) {
  dos::MemoryVideo::Setup setup;
  setup.shape = 0x0B0C;
  Rig rig(false, setup);
  rig.console.CLEARVIEWPORT();
  rig.console.PLACECURSOR(13, 1);
  rig.console.SHOWTEXT(std::string(80, 'z'));  // column 81
  rig.console.CLOSECONSOLE();
  EXPECT_EQ(rig.video.cursor_shape(), 0x0B0C);
  // After 80 characters the console stands at column 81 without having wrapped, a place the
  // display does not have; the cursor is given back on the last real column, 80, and row 13 is not
  // scrolled.
  EXPECT_EQ(rig.video.display_cursor(), (dos::Position{12, 79}));
  EXPECT_EQ(rig.Row(13), std::string(80, 'z'));

  // Never prepared: the display is not touched at all.
  Rig idle(false, setup);
  idle.console.CLOSECONSOLE();
  EXPECT_EQ(idle.video.cursor_shape(), 0x0B0C);
}

TEST(ConsoleSize, FortyColumnsAndFiftyRows) {
  dos::MemoryVideo::Setup setup;
  setup.columns = 40;
  setup.rows = 50;
  setup.mode = dos::kModeText40;
  Rig rig(false, setup);
  EXPECT_EQ(rig.console.viewport_bottom(), 49);
  rig.console.CLEARVIEWPORT();
  rig.console.SHOWTEXT(std::string(41, 'x'));
  // The first 40 characters fill row 1 and the 41st wraps to row 2, leaving the cursor in column
  // 2.
  EXPECT_EQ(rig.console.cursor_row(), 2);
  EXPECT_EQ(rig.console.cursor_column(), 2);
  // Row 50 lies below the viewport, whose bottom is 49, so ending the line there scrolls the
  // viewport by one and leaves the cursor on row 49.
  rig.console.PLACECURSOR(50, 40);
  rig.console.ENDLINE();
  EXPECT_EQ(rig.console.cursor_row(), 49);
  EXPECT_EQ(rig.Row(1), "x" + std::string(39, ' '));  // row 2 moved up
}

// The display really has 43 rows, but without the function that reports them the console falls
// back to 25.
TEST(ConsoleSize, AnAdapterWithoutTheRowCountHas25Rows) {
  dos::MemoryVideo::Setup setup;
  setup.rows = 43;
  setup.has_row_function = false;
  Rig rig(false, setup);
  EXPECT_EQ(rig.console.state().screen_rows, 25);
}

}  // namespace
