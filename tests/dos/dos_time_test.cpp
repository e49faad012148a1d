// DOS packed dates and times: packing, unpacking, dates before 1980.
#include "dos/dos_time.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(DosTime, PackAndUnpack) {
  EXPECT_EQ(dos::PackTime(13, 45, 30), (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(dos::PackDate(2024, 2, 29), ((2024 - 1980) << 9) | (2 << 5) | 29);
  // Seconds are stored halved: 59 becomes 29 and comes back as 58.
  dos::Stamp s = dos::Unpack(dos::PackTime(23, 59, 59), dos::PackDate(2099, 12, 31));
  EXPECT_EQ(s.year, 2099);
  EXPECT_EQ(s.month, 12);
  EXPECT_EQ(s.day, 31);
  EXPECT_EQ(s.hour, 23);
  EXPECT_EQ(s.minute, 59);
  EXPECT_EQ(s.second, 58);  // two-second steps
  // Both start at 1 so that a time of 0 proves Pack wrote it. A date before 1980 becomes the first
  // day DOS can hold, at midnight.
  uint16_t t = 1, d = 1;
  dos::Pack({1975, 6, 1, 12, 0, 0}, t, d);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(d, dos::PackDate(1980, 1, 1));
}

// Words a program may set that hold no date or time are refused before the
// host is asked to give a file that time.
TEST(DosTime, UnpackValidRefusesWordsThatHoldNoDateOrTime) {
  // The raw fields, packed as they are: hour:5 minute:6 second/2:5, year-1980:7 month:4 day:5.
  const auto words = [](int hour, int minute, int half_second, int month, int day) {
    return std::pair<uint16_t, uint16_t>(static_cast<uint16_t>(hour << 11 | minute << 5 |
                                                               half_second),
                                         static_cast<uint16_t>(44 << 9 | month << 5 | day));
  };
  const struct {
    const char* what;
    std::pair<uint16_t, uint16_t> words;
    bool valid;
  } cases[] = {
      {"an ordinary time", words(13, 45, 15, 2, 29), true},
      {"the last of a day", words(23, 59, 29, 12, 31), true},
      {"month 0", words(0, 0, 0, 0, 1), false},
      {"month 13", words(0, 0, 0, 13, 1), false},
      {"day 0", words(0, 0, 0, 1, 0), false},
      {"hour 24", words(24, 0, 0, 1, 1), false},
      {"minute 60", words(0, 60, 0, 1, 1), false},
      {"second 60", words(0, 0, 30, 1, 1), false},
      {"31 April, for the host", words(0, 0, 0, 4, 31), true},
  };
  for (const auto& c : cases) {
    dos::Stamp s{1999, 9, 9, 9, 9, 9};
    EXPECT_EQ(dos::UnpackValid(c.words.first, c.words.second, s), c.valid) << c.what;
    if (c.valid) {
      EXPECT_EQ(s.year, 2024) << c.what;
    } else {
      EXPECT_EQ(s.year, 1999) << c.what << ": left as it was";
    }
  }
}

}  // namespace
