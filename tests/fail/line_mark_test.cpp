// The report line marks: what a raise records, and the mark a procedure
// holds for as long as it runs.
#include "fail/line_mark.h"

#include <gtest/gtest.h>

#include "fail/errors.h"
#include "fail/raise.h"
#include "support/raised.h"

namespace {

// The report's line is the mark passed last when the raise came: a mark a
// procedure holds is recorded even though the procedure puts the mark before
// it back while the raise unwinds it.
TEST(LineMarkTest, ARaiseRecordsTheMarkPassedLastAndAProcedurePutsItsOuterMarkBack) {
  fail::PassMark(1);
  const std::optional<fail::Raised> raised = tw_test::RaisedBy([] {
    const fail::ScopedMark copy(283);
    fail::Raise(fail::kDiskFull);
  });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->mark, 283);
  EXPECT_EQ(fail::LastMark(), 1);

  {
    const fail::ScopedMark splitter(265);
    fail::PassMark(270);
    EXPECT_EQ(fail::LastMark(), 270);
  }
  EXPECT_EQ(fail::LastMark(), 1);
}

}  // namespace
