// No question of the terminal's cursor where standard input and output are
// not one terminal. How its answer is read is tested in
// tests/dos/ansi_screen_test.cpp.
#include "dos/host/host_cursor_query.h"

#include <gtest/gtest.h>

#include "pipe.h"

namespace {

TEST(CursorQuery, APipeIsNotAsked) {
  tw_host_test::Pipe pipe;
  int row = 0;
  int column = 0;
  EXPECT_FALSE(dos::host::AskTerminalCursor(pipe.write_end(), pipe.write_end(), 10, row, column));
  EXPECT_EQ(pipe.Drain(), "");  // not a byte written
}

}  // namespace
