/*
 * Converts calendar fields to and from DOS's packed 16-bit time and date words, clamping years the
 * date word cannot hold.
 */
#include "dos/dos_time.h"

namespace dos {

uint16_t PackTime(int hour, int minute, int second) {
  // Seconds have five bits, so they are halved: 59 is stored as 29 and unpacks as 58.
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

void Pack(const Stamp& s, uint16_t& time, uint16_t& date) {
  if (s.year < 1980) {
    time = 0;
    date = PackDate(1980, 1, 1);
    return;
  }
  // Seven year bits reach 1980 + 127 = 2107.
  if (s.year > 2107) {
    time = PackTime(23, 59, 58);
    date = PackDate(2107, 12, 31);
    return;
  }
  time = PackTime(s.hour, s.minute, s.second);
  date = PackDate(s.year, s.month, s.day);
}

Stamp Unpack(uint16_t time, uint16_t date) {
  Stamp s;
  s.hour = time >> 11;
  s.minute = (time >> 5) & 0x3F;
  s.second = (time & 0x1F) * 2;
  s.year = 1980 + (date >> 9);
  s.month = (date >> 5) & 0x0F;
  s.day = date & 0x1F;
  return s;
}

bool UnpackValid(uint16_t time, uint16_t date, Stamp& stamp) {
  const Stamp s = Unpack(time, date);
  // The bit fields can hold more than a calendar allows, such as month 15 or second 62; on failure
  // `stamp` stays untouched.
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.minute > 59 ||
      s.second > 59) {
    return false;
  }
  stamp = s;
  return true;
}

}  // namespace dos
