// The banner and the start screen: its rows, its five characters, the
// shadow rule, and the screen the start screen leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "console_fixture.h"

namespace {

using console::BannerRows;
using tw_console_test::Rig;

constexpr char kFace = '\xB1';

TEST(Banner, EightRowsOfEightyInFiveCharacters) {
  const auto& rows = BannerRows();
  ASSERT_EQ(rows.size(), 8u);
  const std::set<char> allowed = {'\x20', '\xB1', '\xDB', '\xDC', '\xDF'};
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 80u) << "banner row " << r + 1;
    EXPECT_EQ(rows[r].front(), ' ');
    EXPECT_EQ(rows[r].back(), ' ');
    for (size_t c = 0; c < 80; ++c) {
      EXPECT_TRUE(allowed.count(rows[r][c])) << r + 1 << "," << c + 1;
      if (rows[r][c] == kFace) {
        EXPECT_GE(c + 1, 2u);
        EXPECT_LE(c + 1, 78u);
      }
    }
  }
  // Row 8 holds only the shadow under row 7.
  for (char c : rows[7]) EXPECT_TRUE(c == ' ' || c == '\xDF');
  // Faces reach from column 2 to column 78.
  size_t first = 80, last = 0;
  for (const std::string& row : rows) {
    if (row.find(kFace) != std::string::npos) {
      first = std::min(first, row.find(kFace));
      last = std::max(last, row.rfind(kFace));
    }
  }
  EXPECT_EQ(first + 1, 2u);
  EXPECT_EQ(last + 1, 78u);
}

TEST(Banner, OnlyTheCapitalRisesAboveRow3) {
  const auto& rows = BannerRows();
  // The capital's columns: the faces of row 1.
  const size_t capital_end = rows[0].rfind(kFace);
  for (int r : {0, 1}) {
    EXPECT_NE(rows[r].find(kFace), std::string::npos);
    EXPECT_EQ(rows[r].find(kFace, capital_end + 1), std::string::npos) << "row " << r + 1;
  }
  // Small letters follow on rows 3 to 7.
  EXPECT_NE(rows[2].find(kFace, capital_end + 2), std::string::npos);
}

TEST(Banner, EveryCellFollowsTheShadowRule) {
  const auto& rows = BannerRows();
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < 80; ++c) {
      const char cell = rows[r][c];
      if (cell == kFace) continue;
      const bool left_face = c > 0 && rows[r][c - 1] == kFace;
      const char above_left = (r > 0 && c > 0) ? rows[r - 1][c - 1] : ' ';
      char expected = ' ';
      if (left_face) {
        expected = (above_left == kFace || above_left == '\xDB' || above_left == '\xDC')
                       ? '\xDB'
                       : '\xDC';
      } else if (above_left == kFace) {
        expected = '\xDF';
      }
      EXPECT_EQ(cell, expected) << "banner row " << r + 1 << ", column " << c + 1;
    }
  }
}

TEST(StartScreen, LeavesTheScreenOfTheTable) {
  Rig rig;
  rig.FillRows();  // a screen full of old text, the cursor anywhere
  rig.video.place_cursor(0, {17, 44});
  rig.console.OPENCONSOLE();
  console::STARTSCREEN(rig.console);

  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(rig.At(1, column), (dos::Cell{0x20, 0x07}));
    EXPECT_EQ(rig.At(10, column), (dos::Cell{0x20, 0x0C}));
    for (int row = 11; row <= 25; ++row) ASSERT_EQ(rig.At(row, column), (dos::Cell{0x20, 0x07}));
  }
  for (int row = 2; row <= 9; ++row) {
    const std::string& banner = BannerRows()[row - 2];
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(rig.At(row, column), (dos::Cell{uint8_t(banner[column - 1]), 0x0C}));
    }
  }
  const console::ConsoleState& s = rig.console.state();
  EXPECT_EQ(s.viewport_top, 11);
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
  const std::vector<dos::Cell> top(rig.video.cells().begin(), rig.video.cells().begin() + 800);
  rig.console.CLEARVIEWPORT();
  rig.console.SETCOLOURS(15, 6);
  rig.console.PLACECURSOR(12, 24);
  rig.console.SHOWLINE("Atempting to move " + std::string(40, 'P'));
  EXPECT_EQ(rig.Row(12), std::string(80, ' '));
  EXPECT_EQ(rig.Row(13).substr(0, 18), "Atempting to move ");
  EXPECT_EQ(rig.At(13, 58).attribute, 0x6F);
  EXPECT_EQ(rig.At(13, 59), (dos::Cell{0x20, 0x07}));  // the band ends with the text
  EXPECT_EQ(std::vector<dos::Cell>(rig.video.cells().begin(), rig.video.cells().begin() + 800),
            top);
}

}  // namespace
