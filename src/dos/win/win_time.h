// Windows file times (100 ns since 1601, UTC) as DOS packed words of local
// time, and the clock. Local time is that of the file's own date: the time
// zone rules that held then, daylight saving time included, not today's
// offset.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace dos::win {

// A file time as one number: 100 ns steps since 1 January 1601 UTC.
using Ticks = int64_t;

Ticks NowTicks();
void PackTicks(Ticks ticks, uint16_t& time, uint16_t& date);
// False when the words hold no valid date and time.
bool UnpackTicks(uint16_t time, uint16_t date, Ticks& ticks);
// Nanoseconds since 1970, as the host-independent records keep times.
constexpr int64_t kTicksTo1970 = 116444736000000000;
constexpr int64_t NanosOf(Ticks ticks) { return (ticks - kTicksTo1970) * 100; }
constexpr Ticks TicksOf(int64_t nanos) { return nanos / 100 + kTicksTo1970; }

Date Today();
Time Now();

}  // namespace dos::win
