// The terminal's answer of where its cursor stands, and no question where
// standard input and output are not one terminal.
#include "dos/host/host_cursor_query.h"

#include <gtest/gtest.h>

#include <string>

#include "pipe.h"

namespace {

using dos::host::ParseCursorReport;

TEST(CursorQuery, TheAnswerIsFoundBehindWhatCameBefore) {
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
    EXPECT_EQ(ParseCursorReport(c.bytes.data(), static_cast<int>(c.bytes.size()), row, column),
              c.found)
        << c.bytes.substr(1);
    if (c.found) {
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(column, c.column);
    }
  }
}

TEST(CursorQuery, APipeIsNotAsked) {
  tw_host_test::Pipe pipe;
  int row = 0;
  int column = 0;
  EXPECT_FALSE(dos::host::AskTerminalCursor(pipe.write_end(), pipe.write_end(), 10, row, column));
  EXPECT_EQ(pipe.Drain(), "");  // not a byte written
}

}  // namespace
