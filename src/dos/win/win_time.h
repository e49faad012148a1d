// Windows file times (100 ns steps since 1601, UTC) as the nanoseconds since
// 1970 that the machine keeps times in.
#pragma once

#include <windows.h>

#include <cstdint>

namespace dos::win {

// A file time as one number: 100 ns steps since 1 January 1601 UTC.
using Ticks = int64_t;

constexpr int64_t kTicksTo1970 = 116444736000000000;
constexpr int64_t NanosOf(Ticks ticks) { return (ticks - kTicksTo1970) * 100; }
constexpr Ticks TicksOf(int64_t nanos) { return nanos / 100 + kTicksTo1970; }

inline Ticks TicksOfFileTime(const FILETIME& ft) {
  return static_cast<Ticks>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}
inline FILETIME FileTimeOf(Ticks ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

}  // namespace dos::win
