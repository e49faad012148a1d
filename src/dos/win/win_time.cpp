// Windows's calendar for the machine's clock: the system time, and local
// time by the time zone rules that held at the moment concerned.
#include <windows.h>

#include "dos/win/win_dos.h"
#include "dos/win/win_time.h"

namespace dos::win {
namespace {

constexpr Ticks kTicksPerSecond = 10'000'000;

int64_t NowNs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return NanosOf(TicksOfFileTime(ft));
}

bool LocalOf(int64_t second, LocalTime& local) {
  const FILETIME ft = FileTimeOf(second * kTicksPerSecond + kTicksTo1970);
  SYSTEMTIME utc;
  SYSTEMTIME at;
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &at)) {
    return false;
  }
  local.stamp = {at.wYear, at.wMonth, at.wDay, at.wHour, at.wMinute, at.wSecond};
  local.weekday = at.wDayOfWeek;
  return true;
}

// A day past the end of its month (31 April) is no date.
bool SecondOf(const Stamp& s, int64_t& second) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(s.year);
  local.wMonth = static_cast<WORD>(s.month);
  local.wDay = static_cast<WORD>(s.day);
  local.wHour = static_cast<WORD>(s.hour);
  local.wMinute = static_cast<WORD>(s.minute);
  local.wSecond = static_cast<WORD>(s.second);
  SYSTEMTIME utc;
  FILETIME ft;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft)) {
    return false;
  }
  second = (TicksOfFileTime(ft) - kTicksTo1970) / kTicksPerSecond;
  return true;
}

}  // namespace

const Calendar WinDos::kCalendar{&NowNs, &LocalOf, &SecondOf};

}  // namespace dos::win
