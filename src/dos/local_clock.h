// The DOS date and time of a host's clock and of its files' times, written
// once over the host's calendar: its clock, the local date and time of a
// second, and the second of a local date and time. A file's time is packed
// by the local time of its own second (the zone's rules that held then,
// daylight saving time included, not today's offset). The words of the last
// second packed serve again: the files of a listing and the made files of
// one moment share theirs, so the host's calendar is asked once for each.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "dos/dos_time.h"

namespace dos {

// A local date and time as a host's calendar gives it.
struct LocalTime {
  Stamp stamp;      // the second as the calendar has it (a leap second is 60)
  int weekday = 0;  // 0 = Sunday
};

// What a host's calendar answers, as plain functions of the host.
struct Calendar {
  // The host's clock: nanoseconds since 1970 (UTC).
  int64_t (*now_ns)();
  // The local date and time of a second since 1970; false where the host
  // has none for it.
  bool (*local_of)(int64_t second, LocalTime& local);
  // The second since 1970 of a local date and time; false where the host's
  // calendar has no such time (a day past the end of its month is for each
  // host to take or refuse).
  bool (*second_of)(const Stamp& local, int64_t& second);
};

class LocalClock {
 public:
  explicit LocalClock(const Calendar& calendar) : calendar_(calendar) {}

  int64_t NowNs() const { return calendar_.now_ns(); }
  Date Today() const;
  Time Now() const;
  // The local time of the second of `ns`, packed; a second the calendar
  // cannot tell is 1 January 1980, 0:00.
  void Pack(int64_t ns, uint16_t& time, uint16_t& date) {
    // Only the second counts: its local time does not change within a run.
    const int64_t second = ns / 1'000'000'000;
    if (!known_ || second_ != second) PackSecond(second);
    time = time_;
    date = date_;
  }
  // False when the words hold no valid date and time.
  bool Unpack(uint16_t time, uint16_t date, int64_t& ns) const;

 private:
  // Asks the calendar for the second's words.
  void PackSecond(int64_t second);

  Calendar calendar_;
  // The second Pack packed last, and its words.
  bool known_ = false;
  int64_t second_ = 0;
  uint16_t time_ = 0;
  uint16_t date_ = 0;
};

}  // namespace dos
