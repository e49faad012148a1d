// Dates and times of files on Windows: DOS packed words of local time, a set
// whose words a get just gave for another handle carrying that file's exact
// time over (to the 100 ns of the file system), and words that hold no date.
#include "dos/win/win_fixture.h"

#include "dos/dos_time.h"

namespace tw_test {
namespace {

using WinTimes = WinMachineTest;

// 2023-11-14 22:13:21.1234567 UTC.
constexpr int64_t kSec = 1700000001;
constexpr long kNsec = 123456700;

TEST_F(WinTimes, WordsAreLocalTimeInTwoSecondSteps) {
  drives.Write("c/a.msg", "a", kSec, kNsec);
  dos::Handle h = 0;
  ASSERT_TRUE(machine->open("C:\\A.MSG", dos::kRead, h).ok());
  uint16_t time = 0;
  uint16_t date = 0;
  ASSERT_TRUE(machine->get_file_time(h, time, date).ok());
  machine->close(h);
  // What the local time of that instant is, by the C library's own rules.
  const time_t t = static_cast<time_t>(kSec);
  const std::tm* local = std::localtime(&t);
  ASSERT_NE(local, nullptr);
  const dos::Stamp s = dos::Unpack(time, date);
  EXPECT_EQ(s.year, local->tm_year + 1900);
  EXPECT_EQ(s.month, local->tm_mon + 1);
  EXPECT_EQ(s.day, local->tm_mday);
  EXPECT_EQ(s.hour, local->tm_hour);
  EXPECT_EQ(s.minute, local->tm_min);
  EXPECT_EQ(s.second, local->tm_sec / 2 * 2);
}

TEST_F(WinTimes, ASetWithAnotherHandlesWordsCarriesItsExactTimeOver) {
  drives.Write("c/src.msg", "mail", kSec, kNsec);
  dos::Handle src = 0;
  dos::Handle dst = 0;
  ASSERT_TRUE(machine->open("C:\\SRC.MSG", dos::kRead, src).ok());
  ASSERT_TRUE(machine->create("C:\\DST.MSG", 0, dst).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(dst, "mail", 4, done).ok());
  uint16_t time = 0;
  uint16_t date = 0;
  ASSERT_TRUE(machine->get_file_time(src, time, date).ok());
  ASSERT_TRUE(machine->set_file_time(dst, time, date).ok());
  ASSERT_TRUE(machine->close(dst).ok());
  machine->close(src);
  EXPECT_EQ(drives.MTime("c/DST.MSG"), (FileTime{kSec, kNsec}));
}

TEST_F(WinTimes, ASetBeforeTheFirstByteReachesTheFile) {
  drives.Write("c/src.msg", "", kSec, kNsec);
  dos::Handle src = 0;
  dos::Handle dst = 0;
  ASSERT_TRUE(machine->open("C:\\SRC.MSG", dos::kRead, src).ok());
  ASSERT_TRUE(machine->create("C:\\DST.MSG", 0, dst).ok());
  uint16_t time = 0;
  uint16_t date = 0;
  ASSERT_TRUE(machine->get_file_time(src, time, date).ok());
  ASSERT_TRUE(machine->set_file_time(dst, time, date).ok());
  ASSERT_TRUE(machine->commit(dst).ok());
  ASSERT_TRUE(machine->close(dst).ok());
  machine->close(src);
  EXPECT_EQ(drives.MTime("c/DST.MSG"), (FileTime{kSec, kNsec}));
}

TEST_F(WinTimes, OtherWordsGiveTheirOwnTimeAndBadWordsAreRefused) {
  drives.Write("c/a.msg", "a");
  dos::Handle h = 0;
  ASSERT_TRUE(machine->open("C:\\A.MSG", dos::kReadWrite, h).ok());
  uint16_t time = 0;
  uint16_t date = 0;
  const uint16_t set_time = dos::PackTime(10, 30, 44);
  const uint16_t set_date = dos::PackDate(2020, 6, 15);
  ASSERT_TRUE(machine->set_file_time(h, set_time, set_date).ok());
  ASSERT_TRUE(machine->get_file_time(h, time, date).ok());
  EXPECT_EQ(time, set_time);
  EXPECT_EQ(date, set_date);
  EXPECT_EQ(machine->set_file_time(h, dos::PackTime(25, 0, 0), set_date).code,
            dos::kInvalidFunction);
  EXPECT_EQ(machine->set_file_time(h, set_time, dos::PackDate(2020, 13, 1)).code,
            dos::kInvalidFunction);
  machine->close(h);
}

}  // namespace
}  // namespace tw_test
