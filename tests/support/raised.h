// One way to say which stop a step raised. A raise is a fail::Raised
// carrying the message code of its cause, the failing place and the report
// line mark passed last; RaisedBy gives it whole, and EXPECT_RAISES and
// ASSERT_RAISES check its cause:
//
//   EXPECT_RAISES(files.OPENLINES("NONE.DAT", 2), fail::ErrorCode(53));
//   EXPECT_NO_RAISE(check.BeforeStep());
//   for (const Case& c : cases) EXPECT_TRUE(tw_test::Raises(c.step, c.reason)) << c.name;
//
// where a table's reason may be kNoRaise. A statement with a comma outside
// parentheses goes in parentheses of its own:
// EXPECT_RAISES((files.CLOSEFILES({1, 2})), reason).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "fail/raise.h"

namespace tw_test {

// The cause that stands for "returns without a raise".
constexpr uint16_t kNoRaise = 0;

// What `step` raised, or nothing when it returned.
std::optional<fail::Raised> RaisedBy(const std::function<void()>& step);

// Success when `step` raises `reason` (kNoRaise: when it returns); the
// failure names what came instead, with its text, place and mark.
::testing::AssertionResult Raises(const std::function<void()>& step, uint16_t reason);

}  // namespace tw_test

#define EXPECT_RAISES(statement, reason) \
  EXPECT_TRUE(::tw_test::Raises([&] { statement; }, (reason)))
#define ASSERT_RAISES(statement, reason) \
  ASSERT_TRUE(::tw_test::Raises([&] { statement; }, (reason)))
#define EXPECT_NO_RAISE(statement) EXPECT_RAISES(statement, ::tw_test::kNoRaise)
