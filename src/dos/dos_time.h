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
// The same, false when the words hold no date and time: a month outside 1
// to 12, day 0, an hour past 23, a minute past 59 or a second past 59. A
// day past the end of its month is for the host's calendar to refuse.
bool UnpackValid(uint16_t time, uint16_t date, Stamp& stamp);

}  // namespace dos
