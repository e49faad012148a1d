// Checked arithmetic: overflow raises 6, division by zero 11, at the caller.
#include "fail/checked.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/raised.h"

namespace {

TEST(CheckedTest, OverflowAndDivisionByZeroStop) {
  struct Case {
    const char* what;
    std::function<void()> f;
    uint16_t reason;
  };
  // The overflow rows land one step past an end of the range: 32767 + 1 is 32768, and INT32_MIN /
  // -1 would be 2147483648. The last row holds edges that must pass: 32766 + 1 is 32767, -32768
  // still fits, and INT32_MIN modulo -1 must not raise, though the plain % operator is undefined
  // for that pair.
  const Case cases[] = {
      {"16-bit add up", [] { fail::Add16(32767, 1); }, fail::ErrorCode(6)},
      {"16-bit add down", [] { fail::Add16(-32768, -1); }, fail::ErrorCode(6)},
      {"narrow above", [] { fail::Narrow16(32768); }, fail::ErrorCode(6)},
      {"narrow below", [] { fail::Narrow16(-32769); }, fail::ErrorCode(6)},
      {"32-bit add", [] { fail::Add32(INT32_MAX, 1); }, fail::ErrorCode(6)},
      {"32-bit add down", [] { fail::Add32(INT32_MIN, -1); }, fail::ErrorCode(6)},
      {"divide by zero", [] { fail::Divide32(5, 0); }, fail::ErrorCode(11)},
      {"modulo by zero", [] { fail::Modulo32(5, 0); }, fail::ErrorCode(11)},
      {"divide overflow", [] { fail::Divide32(INT32_MIN, -1); }, fail::ErrorCode(6)},
      {"in range",
       [] { fail::Add16(32766, 1), fail::Narrow16(-32768), fail::Modulo32(INT32_MIN, -1); },
       tw_test::kNoRaise},
  };
  for (const Case& c : cases) EXPECT_TRUE(tw_test::Raises(c.f, c.reason)) << c.what;
}

TEST(CheckedTest, ResultsAndFailingPlace) {
  EXPECT_EQ(fail::Divide32(8 * 11766 + 5, 11766), 8);
  EXPECT_EQ(fail::Modulo32(8 * 11766 + 5, 11766), 5);
  EXPECT_EQ(fail::Add32(2147483646, 1), 2147483647);
  // Taken on the line above the call and handed in, so the raise must report this place and not
  // the line that calls Narrow16.
  const auto here = fail::Where::current();
  const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { fail::Narrow16(70000, here); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->where.line(), here.line());
}

}  // namespace
