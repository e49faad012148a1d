// The settle time. Where a machine cannot see whether anyone writes a file
// (no lease to ask, or a folder written behind the mount), the file counts
// as mail only once two looks at its identity, length and times, at least
// the settle time apart, agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// The settle time when TARNWICK_SETTLE is unset or unreadable.
constexpr int64_t kDefaultSettleNanos = 2'000'000'000;

// The settle time from TARNWICK_SETTLE=SECONDS in an environment block
// ("NAME=value" entries, the first of a name counts): 0 turns it off; a
// value that is no number, negative or more than an hour gives the default.
int64_t SettleNanos(const std::vector<std::string>& environment);

// The settle time as the notice of files left for later says it: the whole
// seconds, and the tenths where there are any ("2", "0.5", "1.2").
std::string SettleSecondsText(int64_t settle_ns);

}  // namespace dos
