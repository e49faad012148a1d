/*
 * Converts between the host's calendar and DOS dates and times, working in whole seconds;
 * PackSecond fills the words that Pack hands out again while the second stays the same.
 */
#include "dos/local_clock.h"

namespace dos {
namespace {

constexpr int64_t kNanos = 1'000'000'000;

}  // namespace

Date LocalClock::Today() const {
  LocalTime local;
  calendar_.local_of(NowNs() / kNanos, local);
  Date d;
  d.year = static_cast<uint16_t>(local.stamp.year);
  d.month = static_cast<uint8_t>(local.stamp.month);
  d.day = static_cast<uint8_t>(local.stamp.day);
  d.weekday = static_cast<uint8_t>(local.weekday);
  return d;
}

Time LocalClock::Now() const {
  // One reading serves both the second and its hundredths, so they cannot come from different
  // moments.
  const int64_t ns = NowNs();
  LocalTime local;
  calendar_.local_of(ns / kNanos, local);
  Time t;
  t.hour = static_cast<uint8_t>(local.stamp.hour);
  t.minute = static_cast<uint8_t>(local.stamp.minute);
  // DOS has no leap second.
  t.second = static_cast<uint8_t>(local.stamp.second > 59 ? 59 : local.stamp.second);
  // Cut off, not rounded: 239,000,000 ns into the second gives 23.
  t.hundredths = static_cast<uint8_t>(ns % kNanos / 10'000'000);
  return t;
}

void LocalClock::PackSecond(int64_t second) {
  LocalTime local;
  if (calendar_.local_of(second, local)) {
    dos::Pack(local.stamp, time_, date_);
  } else {
    time_ = 0;
    date_ = PackDate(1980, 1, 1);
  }
  // Remembered after a failure too, so the fallback words are reused without asking again.
  second_ = second;
  known_ = true;
}

bool LocalClock::Unpack(uint16_t time, uint16_t date, int64_t& ns) const {
  Stamp s;
  int64_t second = 0;
  if (!UnpackValid(time, date, s) || !calendar_.second_of(s, second)) return false;
  ns = second * kNanos;
  return true;
}

}  // namespace dos
