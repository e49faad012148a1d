/*
 * Runs a step and turns the stop it raises into a value or a test result. RaisedBy catches
 * fail::Raised alone, so an exception of another type passes through Raises to the test. Raises
 * compares just the reason; the place and the mark serve the failure message.
 */
#include "support/raised.h"

#include <cstdio>
#include <string>

#include "fail/message_table.h"

namespace tw_test {
namespace {

// Reason 53 gives "0035h (" and its message text. kNoRaise is sorted out first because it stands
// for no message.
std::string Cause(uint16_t reason) {
  if (reason == kNoRaise) return "no raise";
  char code[8];
  std::snprintf(code, sizeof code, "%04X", reason);
  return std::string(code) + "h (" + std::string(fail::MessageText(reason)) + ")";
}

}  // namespace

std::optional<fail::Raised> RaisedBy(const std::function<void()>& step) {
  try {
    step();
  } catch (const fail::Raised& raised) {
    return raised;
  }
  return std::nullopt;
}

::testing::AssertionResult Raises(const std::function<void()>& step, uint16_t reason) {
  const std::optional<fail::Raised> raised = RaisedBy(step);
  if (!raised) {
    if (reason == kNoRaise) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "returned where " << Cause(reason) << " was expected";
  }
  if (raised->reason == reason) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "raised " << Cause(raised->reason) << " at " << raised->where.file_name() << ":"
         << raised->where.line() << " under mark " << raised->mark << " where " << Cause(reason)
         << " was expected";
}

}  // namespace tw_test
