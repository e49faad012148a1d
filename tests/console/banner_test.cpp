// The banner: its rows, its five characters and the shadow rule.
#include "console/banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using console::BannerRows;

// The face character; the shadow characters are placed relative to it.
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
  // Rows without a face are skipped because rfind would give npos, which max would then keep as
  // the last column.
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
  // Row 1 meets the second check by construction, since capital_end is its own last face; the
  // check constrains row 2.
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_NE(rows[r].find(kFace), std::string::npos);
    EXPECT_EQ(rows[r].find(kFace, capital_end + 1), std::string::npos) << "row " << r + 1;
  }
  // Small letters follow on rows 3 to 7.
  EXPECT_NE(rows[2].find(kFace, capital_end + 2), std::string::npos);
}

// Recomputes each cell that is not a face from its left and upper-left neighbours. A face on the
// left gives DC, or DB when the upper-left cell is a face, DB or DC; with no face on the left, an
// upper-left face gives DF, and everything else must be blank.
TEST(Banner, EveryCellFollowsTheShadowRule) {
  const auto& rows = BannerRows();
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < 80; ++c) {
      const char cell = rows[r][c];
      if (cell == kFace) continue;
      // The guards keep the unsigned indexes from wrapping below zero; a neighbour outside the
      // banner counts as blank.
      const bool left_face = c > 0 && rows[r][c - 1] == kFace;
      const char above_left = (r > 0 && c > 0) ? rows[r - 1][c - 1] : ' ';
      char expected = ' ';
      if (left_face) {
        expected =
            (above_left == kFace || above_left == '\xDB' || above_left == '\xDC') ? '\xDB' : '\xDC';
      } else if (above_left == kFace) {
        expected = '\xDF';
      }
      EXPECT_EQ(cell, expected) << "banner row " << r + 1 << ", column " << c + 1;
    }
  }
}

}  // namespace
