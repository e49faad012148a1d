// The screen the start screen leaves, and a status line below it.
#include <gtest/gtest.h>

#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "console_fixture.h"

namespace {

using console::BannerRows;
using tw_console_test::Rig;

// Console rows and columns count from 1. Rows 2 to 9 hold the banner, and row 10 is blank but
// keeps the banner's attribute 0x0C, so a check of characters alone would miss it.
TEST(StartScreen, LeavesTheScreenOfTheTable) {
  Rig rig;
  rig.FillRows();  // a screen full of old text, the cursor anywhere
  // Positions here count from 0, so this is row 18, column 45 to the console.
  rig.video.place_cursor(0, {17, 44});
  rig.console.OPENCONSOLE();
  console::STARTSCREEN(rig.console);

  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(rig.At(1, column), (dos::Cell{0x20, 0x07}));
    EXPECT_EQ(rig.At(10, column), (dos::Cell{0x20, 0x0C}));
    for (int row = 11; row <= 25; ++row) ASSERT_EQ(rig.At(row, column), (dos::Cell{0x20, 0x07}));
  }
  for (int row = 2; row <= 9; ++row) {
    const std::string& banner = BannerRows()[static_cast<size_t>(row - 2)];
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(rig.At(row, column),
                (dos::Cell{uint8_t(banner[static_cast<size_t>(column - 1)]), 0x0C}));
    }
  }
  const console::ConsoleState& s = rig.console.state();
  EXPECT_EQ(s.viewport_top, 11);
  // The viewport ends at row 23, though the loop above finds rows 24 and 25 blanked too.
  EXPECT_EQ(s.viewport_bottom, 23);
  EXPECT_EQ(s.foreground, 7);
  EXPECT_EQ(s.background, 0);
  EXPECT_EQ(s.attribute, 0x07);
  EXPECT_EQ(s.cursor_row, 11);
  EXPECT_EQ(s.cursor_column, 1);
}

TEST(StartScreen, ALongStatusLineWrapsBelowRow12AndTheBannerStays) {
  Rig rig;
  console::STARTSCREEN(rig.console);
  // Ten rows of 80 cells, the rows above the viewport.
  const std::vector<dos::Cell> top(rig.video.cells().begin(), rig.video.cells().begin() + 800);
  rig.console.CLEARVIEWPORT();
  rig.console.SETCOLOURS(15, 6);
  rig.console.PLACECURSOR(12, 24);
  // The text is 18 + 40 = 58 characters, and from column 24 only 57 columns are left, so it moves
  // whole to row 13 and fills columns 1 to 58.
  rig.console.SHOWLINE("Atempting to move " + std::string(40, 'P'));
  EXPECT_EQ(rig.Row(12), std::string(80, ' '));
  EXPECT_EQ(rig.Row(13).substr(0, 18), "Atempting to move ");
  // Background 6 times 16 plus foreground 15 is 0x6F.
  EXPECT_EQ(rig.At(13, 58).attribute, 0x6F);
  EXPECT_EQ(rig.At(13, 59), (dos::Cell{0x20, 0x07}));  // the band ends with the text
  EXPECT_EQ(std::vector<dos::Cell>(rig.video.cells().begin(), rig.video.cells().begin() + 800),
            top);
}

}  // namespace
