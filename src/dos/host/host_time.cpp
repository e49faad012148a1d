#include "dos/host/host_time.h"
#include "dos/host/host_calls.h"

#include <sys/stat.h>

#include <cerrno>

#include "dos/dos_time.h"

namespace dos::host {

timespec NowOnHost() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

void PackHostTime(const timespec& t, uint16_t& time, uint16_t& date) {
  time_t secs = t.tv_sec;
  struct tm tm {};
  if (!localtime_r(&secs, &tm)) {
    time = 0;
    date = PackDate(1980, 1, 1);
    return;
  }
  Stamp s{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  Pack(s, time, date);
}

bool UnpackHostTime(uint16_t time, uint16_t date, timespec& t) {
  Stamp s;
  if (!UnpackValid(time, date, s)) return false;
  struct tm tm {};
  tm.tm_year = s.year - 1900;
  tm.tm_mon = s.month - 1;
  tm.tm_mday = s.day;
  tm.tm_hour = s.hour;
  tm.tm_min = s.minute;
  tm.tm_sec = s.second;
  tm.tm_isdst = -1;
  time_t secs = mktime(&tm);
  if (secs == static_cast<time_t>(-1)) return false;
  t.tv_sec = secs;
  t.tv_nsec = 0;
  return true;
}

Date HostToday() {
  time_t now = ::time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  Date d;
  d.year = static_cast<uint16_t>(tm.tm_year + 1900);
  d.month = static_cast<uint8_t>(tm.tm_mon + 1);
  d.day = static_cast<uint8_t>(tm.tm_mday);
  d.weekday = static_cast<uint8_t>(tm.tm_wday);
  return d;
}

Time HostNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  struct tm tm {};
  localtime_r(&secs, &tm);
  Time t;
  t.hour = static_cast<uint8_t>(tm.tm_hour);
  t.minute = static_cast<uint8_t>(tm.tm_min);
  t.second = static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  t.hundredths = static_cast<uint8_t>(ts.tv_nsec / 10'000'000);
  return t;
}

int SetModifiedTime(int fd, const timespec& mtime) {
  timespec times[2] = {{0, UTIME_OMIT}, mtime};
  if (Calls().futimens(fd, times) != 0) return errno;
  struct stat st;
  if (Calls().fstat(fd, &st) != 0) return 0;
  if (st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec) return 0;
  times[0] = st.st_atim;
  return Calls().futimens(fd, times) == 0 ? 0 : errno;
}

}  // namespace dos::host
