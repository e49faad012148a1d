#include "console/banner.h"

#include <vector>

namespace console {

namespace {

// The letter faces, '#' for a face cell, rows 1 to 7. Vertical strokes are
// two columns wide, horizontal ones one row high; the capital stands on rows
// 1 to 7, the small letters on rows 3 to 7, some with feet on row 7.
struct Letter {
  std::array<const char*, 7> rows;
};

constexpr Letter kLetters[] = {
    {{"##########",  // T
      "    ##    ", "    ##    ", "    ##    ", "    ##    ", "    ##    ", "   ####   "}},
    {{"       ",  // a
      "       ", "###### ", "    ## ", "###### ", "##  ## ", "#######"}},
    {{"       ",  // r
      "       ", "## ####", "###  ##", "##     ", "##     ", "####   "}},
    {{"       ",  // n
      "       ", "###### ", "##  ## ", "##  ## ", "##  ## ", "### ###"}},
    {{"          ",  // w
      "          ", "##  ##  ##", "##  ##  ##", "##  ##  ##", "##  ##  ##", "##########"}},
    {{"  ",  // i
      "  ", "##", "  ", "##", "##", "##"}},
    {{"      ",  // c
      "      ", "######", "##    ", "##    ", "##    ", "######"}},
    {{"       ",  // k
      "       ", "##   ##", "##  ## ", "#####  ", "##  ## ", "##   ##"}},
};

constexpr size_t kFirstFaceColumn = 1;  // column 2, counted from 0
constexpr size_t kGap = 3;

using Faces = std::vector<std::vector<bool>>;

Faces LayOutFaces() {
  Faces faces(kBannerRows, std::vector<bool>(kBannerWidth, false));
  size_t left = kFirstFaceColumn;
  for (const Letter& letter : kLetters) {
    size_t width = 0;
    for (size_t row = 0; row < letter.rows.size(); ++row) {
      const std::string line = letter.rows[row];
      width = line.size();
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#') faces[row][left + i] = true;
      }
    }
    left += width + kGap;
  }
  return faces;
}

// The shadow, row by row from the top, from the cell's left neighbour and the
// cell above that neighbour.
std::array<std::string, kBannerRows> Shade(const Faces& faces) {
  std::array<std::string, kBannerRows> rows;
  for (size_t row = 0; row < kBannerRows; ++row) {
    std::string& out = rows[row];
    out.assign(kBannerWidth, kBannerBlank);
    for (size_t column = 0; column < kBannerWidth; ++column) {
      if (faces[row][column]) {
        out[column] = kBannerFace;
        continue;
      }
      if (column == 0) continue;
      const bool left_face = faces[row][column - 1];
      const char above_left = row > 0 ? rows[row - 1][column - 1] : kBannerBlank;
      if (left_face) {
        const bool solid_above = above_left == kBannerFace || above_left == kBannerFull ||
                                 above_left == kBannerLowerHalf;
        out[column] = solid_above ? kBannerFull : kBannerLowerHalf;
      } else if (above_left == kBannerFace) {
        out[column] = kBannerUpperHalf;
      }
    }
  }
  return rows;
}

}  // namespace

const std::array<std::string, kBannerRows>& BannerRows() {
  static const std::array<std::string, kBannerRows> rows = Shade(LayOutFaces());
  return rows;
}

}  // namespace console
