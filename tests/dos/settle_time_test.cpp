// The settle time from the environment, and as the notice says it.
#include "dos/settle_time.h"

#include <gtest/gtest.h>

namespace {

// Zero and 3600 s are both accepted; 3600.5 is past the limit and falls back to the default
// instead of being cut to an hour. A longer name or an entry without an equals sign does not count
// as the setting, and of two settings the first wins.
TEST(SettleTime, IsReadFromTheEnvironmentOrDefaults) {
  const int64_t standard = dos::kDefaultSettleNanos;
  struct Case {
    std::vector<std::string> environment;
    int64_t nanos;
  } cases[] = {
      {{}, standard},
      {{"PATH=/bin"}, standard},
      {{"TARNWICK_SETTLE=0"}, 0},
      {{"TARNWICK_SETTLE=1"}, 1'000'000'000},
      {{"TARNWICK_SETTLE=0.25"}, 250'000'000},
      {{"TARNWICK_SETTLE=3600"}, 3600'000'000'000},
      {{"TARNWICK_SETTLE=3600.5"}, standard},
      {{"TARNWICK_SETTLE=-1"}, standard},
      {{"TARNWICK_SETTLE="}, standard},
      {{"TARNWICK_SETTLE=1s"}, standard},
      {{"TARNWICK_SETTLE=soon"}, standard},
      {{"TARNWICK_SETTLE=nan"}, standard},
      {{"TARNWICK_SETTLE=inf"}, standard},
      {{"TARNWICK_SETTLED=1", "TARNWICK_SETTLE"}, standard},
      {{"TARNWICK_SETTLE=1", "TARNWICK_SETTLE=5"}, 1'000'000'000},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the empty environment needs its own label.
    const std::string shown = c.environment.empty() ? "(none)" : c.environment.front();
    EXPECT_EQ(dos::SettleNanos(c.environment), c.nanos) << shown;
  }
}

// Whole seconds carry no decimal point, and 1'250'000'000 ns reads "1.2", not "1.3".
TEST(SettleTime, IsSaidInSecondsAndTenths) {
  const struct {
    int64_t nanos;
    const char* text;
  } cases[] = {
      {2'000'000'000, "2"}, {500'000'000, "0.5"},       {1'250'000'000, "1.2"},
      {100'000'000, "0.1"}, {3600'000'000'000, "3600"}, {12'900'000'000, "12.9"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::SettleSecondsText(c.nanos), c.text) << c.nanos;
}

}  // namespace
