#include "dos/win/win_time.h"

#include <windows.h>

#include "dos/dos_time.h"

namespace dos::win {
namespace {

FILETIME FileTimeOf(Ticks ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

Ticks TicksOfFileTime(const FILETIME& ft) {
  return static_cast<Ticks>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

}  // namespace

Ticks NowTicks() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return TicksOfFileTime(ft);
}

void PackTicks(Ticks ticks, uint16_t& time, uint16_t& date) {
  const FILETIME ft = FileTimeOf(ticks);
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    time = 0;
    date = PackDate(1980, 1, 1);
    return;
  }
  Pack({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond}, time,
       date);
}

bool UnpackTicks(uint16_t time, uint16_t date, Ticks& ticks) {
  Stamp s;
  if (!UnpackValid(time, date, s)) return false;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(s.year);
  local.wMonth = static_cast<WORD>(s.month);
  local.wDay = static_cast<WORD>(s.day);
  local.wHour = static_cast<WORD>(s.hour);
  local.wMinute = static_cast<WORD>(s.minute);
  local.wSecond = static_cast<WORD>(s.second);
  SYSTEMTIME utc;
  FILETIME ft;
  // A day past the end of its month (31 April) is no date.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft)) {
    return false;
  }
  ticks = TicksOfFileTime(ft);
  return true;
}

Date Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  Date d;
  d.year = now.wYear;
  d.month = static_cast<uint8_t>(now.wMonth);
  d.day = static_cast<uint8_t>(now.wDay);
  d.weekday = static_cast<uint8_t>(now.wDayOfWeek);
  return d;
}

Time Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  Time t;
  t.hour = static_cast<uint8_t>(now.wHour);
  t.minute = static_cast<uint8_t>(now.wMinute);
  t.second = static_cast<uint8_t>(now.wSecond > 59 ? 59 : now.wSecond);
  t.hundredths = static_cast<uint8_t>(now.wMilliseconds / 10);
  return t;
}

}  // namespace dos::win
