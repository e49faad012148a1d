// DOS packed dates and times: packing, unpacking, dates before 1980.
#include "dos/dos_time.h"

#include <gtest/gtest.h>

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

}  // namespace
