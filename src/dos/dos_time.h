// DOS packed date and time words of a directory entry:
// time = hour << 11 | minute << 5 | second / 2,
// date = (year - 1980) << 9 | month << 5 | day.
#pragma once

#include <cstdint>

namespace dos {

struct Stamp {
  int year = 1980;  // 1980 to 2107
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;  // even; a packed time holds two-second steps
};

uint16_t PackTime(int hour, int minute, int second);
uint16_t PackDate(int year, int month, int day);
// Dates before 1980 are given as 1 January 1980 0:00, after 2107 as its end.
void Pack(const Stamp& stamp, uint16_t& time, uint16_t& date);
Stamp Unpack(uint16_t time, uint16_t date);

}  // namespace dos
