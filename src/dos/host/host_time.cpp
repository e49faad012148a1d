// The host's calendar for the machine's clock: the realtime clock and the
// C library's local time.
#include "dos/host/host_time.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

namespace dos::host {
namespace {

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanos(now);
}

bool LocalOf(int64_t second, LocalTime& local) {
  const time_t secs = static_cast<time_t>(second);
  struct tm tm {};
  if (!localtime_r(&secs, &tm)) return false;
  local.stamp = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  local.weekday = tm.tm_wday;
  return true;
}

// mktime takes a day past the end of its month into the next month.
bool SecondOf(const Stamp& s, int64_t& second) {
  struct tm tm {};
  tm.tm_year = s.year - 1900;
  tm.tm_mon = s.month - 1;
  tm.tm_mday = s.day;
  tm.tm_hour = s.hour;
  tm.tm_min = s.minute;
  tm.tm_sec = s.second;
  tm.tm_isdst = -1;
  const time_t secs = mktime(&tm);
  if (secs == static_cast<time_t>(-1)) return false;
  second = secs;
  return true;
}

}  // namespace

const Calendar HostDos::kCalendar{&NowNs, &LocalOf, &SecondOf};

int SetModifiedTime(int fd, const timespec& mtime, bool read_back) {
  timespec times[2] = {{0, UTIME_OMIT}, mtime};
  if (Calls().futimens(fd, times) != 0) return errno;
  if (!read_back) return 0;
  struct stat st;
  if (Calls().fstat(fd, &st) != 0) return 0;
  if (st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec) return 0;
  times[0] = st.st_atim;
  return Calls().futimens(fd, times) == 0 ? 0 : errno;
}

bool ExactTimes(int folder) {
  struct statfs fs;
  if (::fstatfs(folder, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case TMPFS_MAGIC:
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace dos::host
