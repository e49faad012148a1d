// The machine's clock over a host's calendar: a second's words packed once
// and served again only for that second, a second the calendar cannot tell,
// the clock's date and time, and words the calendar refuses.
#include "dos/local_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A calendar whose local time is UTC plus one hour, counting what it is
// asked; it knows no second before 1970 and refuses 31 April.
struct FakeCalendar {
  static inline int64_t now_ns = 0;
  static inline std::vector<int64_t> asked;

  static int64_t Now() { return now_ns; }
  static bool LocalOf(int64_t second, dos::LocalTime& local) {
    asked.push_back(second);
    if (second < 0) return false;
    const int64_t s = second + 3600;
    const int64_t days = s / 86400;
    const int64_t in_day = s % 86400;
    // Days since 1 January 1970 in the first months of 2000 are enough
    // here: 10957 is 1 January 2000, a Saturday.
    local.stamp = {2000,
                   1,
                   static_cast<int>(days - 10957 + 1),
                   static_cast<int>(in_day / 3600),
                   static_cast<int>(in_day % 3600 / 60),
                   static_cast<int>(in_day % 60)};
    local.weekday = static_cast<int>((days + 4) % 7);
    return true;
  }
  static bool SecondOf(const dos::Stamp& s, int64_t& second) {
    if (s.month == 4 && s.day == 31) return false;
    second = (10957 + s.day - 1) * int64_t{86400} + s.hour * 3600 + s.minute * 60 + s.second - 3600;
    return true;
  }
};

constexpr dos::Calendar kFake{&FakeCalendar::Now, &FakeCalendar::LocalOf, &FakeCalendar::SecondOf};
constexpr int64_t kNanos = 1'000'000'000;
// 3 January 2000, 10:20:30 local time.
constexpr int64_t kSecond = (10957 + 2) * int64_t{86400} + 9 * 3600 + 20 * 60 + 30;

class LocalClockTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeCalendar::asked.clear(); }
  dos::LocalClock clock{kFake};
};

TEST_F(LocalClockTest, ASecondIsAskedOnceAndServesOnlyItself) {
  struct Case {
    int64_t ns;
    int day, hour, minute, second;
  } cases[] = {
      {kSecond * kNanos, 3, 10, 20, 30},
      {kSecond * kNanos + 999'999'999, 3, 10, 20, 30},  // the same second again
      {(kSecond + 1) * kNanos, 3, 10, 20, 30},          // odd: the same two-second step
      {(kSecond + 2) * kNanos, 3, 10, 20, 32},
      {kSecond * kNanos, 3, 10, 20, 30},  // back: asked again
      {(kSecond + 86400) * kNanos, 4, 10, 20, 30},
  };
  for (const Case& c : cases) {
    uint16_t time = 0;
    uint16_t date = 0;
    clock.Pack(c.ns, time, date);
    EXPECT_EQ(time, dos::PackTime(c.hour, c.minute, c.second)) << c.ns;
    EXPECT_EQ(date, dos::PackDate(2000, 1, c.day)) << c.ns;
  }
  EXPECT_EQ(FakeCalendar::asked,
            (std::vector<int64_t>{kSecond, kSecond + 1, kSecond + 2, kSecond, kSecond + 86400}));
}

TEST_F(LocalClockTest, ASecondTheCalendarCannotTellIsTheStartOf1980) {
  uint16_t time = 1;
  uint16_t date = 1;
  clock.Pack(-5 * kNanos, time, date);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(date, dos::PackDate(1980, 1, 1));
}

TEST_F(LocalClockTest, TheDateAndTimeOfTheClock) {
  FakeCalendar::now_ns = kSecond * kNanos + 456'000'000;
  const dos::Date d = clock.Today();
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 3);
  EXPECT_EQ(d.weekday, 1);  // a Monday
  const dos::Time t = clock.Now();
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 20);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.hundredths, 45);
}

TEST_F(LocalClockTest, WordsBackToTheirSecond) {
  int64_t ns = -1;
  ASSERT_TRUE(clock.Unpack(dos::PackTime(10, 20, 30), dos::PackDate(2000, 1, 3), ns));
  EXPECT_EQ(ns, kSecond * kNanos);
  struct Case {
    uint16_t time, date;
  } refused[] = {
      {dos::PackTime(24, 0, 0), dos::PackDate(2000, 1, 3)},  // no such hour
      {dos::PackTime(0, 0, 0), dos::PackDate(2000, 13, 1)},  // no such month
      {dos::PackTime(0, 0, 0), dos::PackDate(2000, 1, 0)},   // day 0
      {dos::PackTime(0, 0, 0), dos::PackDate(2000, 4, 31)},  // the calendar refuses it
  };
  for (const Case& c : refused) {
    ns = -1;
    EXPECT_FALSE(clock.Unpack(c.time, c.date, ns)) << c.time << " " << c.date;
    EXPECT_EQ(ns, -1);
  }
}

}  // namespace
