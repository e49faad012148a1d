/*
 * Runs LogMoved and LogNothingLeft through a real FileLayer on a temporary drive C: and compares
 * the log's bytes on the host. The layer sits on a DOS wrapper that notes the calls, answers date
 * and time from fields the test sets, and passes file calls on to the machine unless a full disk
 * is asked for. The expected pattern is open, read the clock, write, close for each entry, and no
 * call at all when the switch is off. Tests that reuse a log within a loop remove it first, so
 * each round sees just its own line.
 */
#include "log/activity_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_wrapper.h"
#include "fail/raise.h"
#include "files/file_layer.h"
#include "support/raised.h"
#include "support/temp_drives.h"

namespace activity {
namespace {

namespace fs = std::filesystem;

// The machine with a clock the test sets, recording the order of the
// calls that matter to the log.
class ClockDos : public dos::DosWrapper {
 public:
  using DosWrapper::DosWrapper;

  // Date and time are answered here and not passed on, which keeps the expected text fixed.
  dos::Date get_date() override {
    calls.push_back("get_date");
    return date;
  }
  dos::Time get_time() override {
    calls.push_back("get_time");
    return time;
  }
  dos::Status open(const std::string& path, uint8_t access, dos::Handle& handle) override {
    calls.push_back("open");
    return DosWrapper::open(path, access, handle);
  }
  dos::Status create(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    calls.push_back("create");
    return DosWrapper::create(path, attribute, handle);
  }
  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    calls.push_back("write");
    // DOS reports a full disk as a successful write that moved fewer bytes than asked, so the
    // status stays Ok and only the count tells. A write of zero bytes is passed on, since it has
    // nothing to fall short of.
    if (full_disk && count > 0) {
      done = 0;
      return dos::Status::Ok();
    }
    return DosWrapper::write(handle, buffer, count, done);
  }
  dos::Status close(dos::Handle handle) override {
    calls.push_back("close");
    return DosWrapper::close(handle);
  }

  // Year, month, day and weekday; the time below ends in 49 hundredths, the highest value that
  // still rounds down to 09:05:07.
  dos::Date date{1997, 7, 3, 4};
  dos::Time time{9, 5, 7, 49};
  bool full_disk = false;  // writes move nothing
  std::vector<std::string> calls;
};

// Drive C: a temporary folder, the current directory its root, so the log is
// the host file <folder>/TARNWICK.LOG.
class ActivityLogTest : public ::testing::Test {
 protected:
  // Each layer keeps using the one made before it, so the drive is mapped first, then come the
  // machine, the clock around it and the file layer on top.
  ActivityLogTest() {
    drives_.Map('C', "");
    machine_ = drives_.Machine(drives_.Folder('C'));
    clock_ = std::make_unique<ClockDos>(*machine_);
    files_ = std::make_unique<files::FileLayer>(*clock_);
  }
  // Files are closed while the clock and the machine still exist.
  ~ActivityLogTest() override { files_->CloseAll(); }

  fs::path LogPath() const { return fs::path(drives_.Folder('C')) / "TARNWICK.LOG"; }
  void PutLog(const std::string& bytes) const { tw_test::WriteFile(LogPath().string(), bytes); }
  std::string GetLog() const { return tw_test::ReadFile(LogPath().string()); }

  // Shortens the calls, but a raise through it would name this place; the test of failures
  // therefore calls the log functions directly.
  void Moved(const std::string& loger, const std::string& from, const std::string& a1,
             const std::string& to) {
    LogMoved(*files_, *clock_, loger, from, a1, to);
  }
  void NothingLeft(const std::string& loger) { LogNothingLeft(*files_, *clock_, loger); }

  // The order matters: members are destroyed from the last to the first, so the file layer goes
  // before the clock and machine it works on.
  tw_test::TempDrives drives_;
  std::unique_ptr<dos::Dos> machine_;
  std::unique_ptr<ClockDos> clock_;
  std::unique_ptr<files::FileLayer> files_;
};

// The switch is on only when the text starts with YES. "YE" and "y" are too short, and "NOYES" has
// it in the wrong place.
TEST_F(ActivityLogTest, SwitchOffNeitherCreatesNorTouchesTheLog) {
  for (const char* loger : {"", "YE", "NO", "y", "NOYES"}) {
    Moved(loger, "C:\\IN", "0000012A.MSG", "D:\\OUT");
    NothingLeft(loger);
    EXPECT_FALSE(fs::exists(LogPath())) << loger;
  }
  PutLog("kept\r\n");
  const auto stamp = fs::last_write_time(LogPath());
  Moved("NO", "C:\\IN", "0000012A.MSG", "D:\\OUT");
  NothingLeft("NO");
  EXPECT_EQ(GetLog(), "kept\r\n");
  EXPECT_EQ(fs::last_write_time(LogPath()), stamp);
  // No call was noted in the whole test, so with the switch off even the clock is not read.
  EXPECT_TRUE(clock_->calls.empty());
}

TEST_F(ActivityLogTest, SwitchOnInAnyCaseAndAsAPrefix) {
  for (const char* loger : {"yes", "YeS", "YESTERDAY"}) {
    fs::remove(LogPath());
    NothingLeft(loger);
    EXPECT_EQ(GetLog(), "07-03-1997 09:05:07 Nothing left to move\r\n") << loger;
  }
}

// The existing line stays in front, and each entry takes the time at its own call. The clock is
// not moved after the third move, so the last two lines share 09:05:09.
TEST_F(ActivityLogTest, ThreeMovesAppendFourLinesInListOrder) {
  PutLog("earlier run\r\n");
  Moved("YES", "C:\\SPOOL\\IN", "00000001.MSG", "D:\\SPOOL\\OUT");
  clock_->time = {9, 5, 8, 0};
  Moved("YES", "C:\\SPOOL\\IN", "00000002.MSG", "D:\\SPOOL\\OUT");
  clock_->time = {9, 5, 9, 0};
  Moved("YES", "C:\\SPOOL\\IN", "00000003.MSG", "D:\\SPOOL\\OUT");
  NothingLeft("YES");
  EXPECT_EQ(GetLog(),
            "earlier run\r\n"
            "07-03-1997 09:05:07 Moved C:\\SPOOL\\IN\\00000001.MSG to D:\\SPOOL\\OUT\r\n"
            "07-03-1997 09:05:08 Moved C:\\SPOOL\\IN\\00000002.MSG to D:\\SPOOL\\OUT\r\n"
            "07-03-1997 09:05:09 Moved C:\\SPOOL\\IN\\00000003.MSG to D:\\SPOOL\\OUT\r\n"
            "07-03-1997 09:05:09 Nothing left to move\r\n");
}

TEST_F(ActivityLogTest, EmptyListingWritesOneLineIntoANewLog) {
  clock_->date = {2004, 1, 9, 5};
  NothingLeft("YES");
  EXPECT_EQ(GetLog(), "01-09-2004 09:05:07 Nothing left to move\r\n");
}

// An old text file may end in 1Ah. The entry starts on that byte, not behind it, because text
// readers that stop at 1Ah would not see anything added after it.
TEST_F(ActivityLogTest, TrailingEndOfFileByteIsWrittenOver) {
  PutLog("old\r\n\x1A");
  NothingLeft("YES");
  EXPECT_EQ(GetLog(), "old\r\n07-03-1997 09:05:07 Nothing left to move\r\n");
}

TEST_F(ActivityLogTest, MovedEntryNamesTheListedNameAndTheDestinationDirectory) {
  Moved("YES", "C:\\SPOOL\\IN", "0000012A.MSG", "D:\\SPOOL\\OUT");
  EXPECT_EQ(GetLog(),
            "07-03-1997 09:05:07 Moved C:\\SPOOL\\IN\\0000012A.MSG to D:\\SPOOL\\OUT\r\n");
}

// The first eight characters are taken as the base, here all of "AB.TXT", then a dot is added and
// the extension is read from character 10, where nothing is left.
TEST_F(ActivityLogTest, ShortBaseNameIsRebuiltByPosition) {
  Moved("YES", "IN", "AB.TXT", "OUT");
  EXPECT_EQ(GetLog(), "07-03-1997 09:05:07 Moved IN\\AB.TXT. to OUT\r\n");
}

TEST_F(ActivityLogTest, OpensThenReadsDateThenTimeThenWritesAndCloses) {
  NothingLeft("YES");
  ASSERT_GE(clock_->calls.size(), 4u);
  std::vector<std::string> order;
  for (const std::string& c : clock_->calls) {
    // Runs of the same call are folded into one, so the checks do not depend on how many writes or
    // opens an entry takes.
    if (order.empty() || order.back() != c) order.push_back(c);
  }
  // The open may be an open or a create; it comes before the clock.
  const auto date = std::find(order.begin(), order.end(), "get_date");
  // The iterator is advanced and read below, so the test must stop if the date was never asked
  // for.
  ASSERT_NE(date, order.end());
  EXPECT_TRUE(std::find(order.begin(), date, "open") != date ||
              std::find(order.begin(), date, "create") != date);
  ASSERT_NE(date + 1, order.end());
  EXPECT_EQ(*(date + 1), "get_time");
  EXPECT_EQ(std::count(order.begin(), order.end(), "get_date"), 1);
  EXPECT_EQ(std::count(order.begin(), order.end(), "get_time"), 1);
  EXPECT_EQ(order.back(), "close");
}

struct Rounding {
  dos::Time time;
  const char* text;
};

// From 50 hundredths up the second is raised and the carry runs through minutes and hours:
// 9:59:59.62 becomes 10:00:00. The hour is not taken back to 0, so 23:59:59.50 reads 24:00:00 and
// still belongs to the old date.
TEST_F(ActivityLogTest, TimeIsRoundedToTheNearestSecondWithoutWrappingTheHour) {
  const Rounding cases[] = {
      {{9, 5, 7, 49}, "09:05:07"},    {{9, 5, 7, 50}, "09:05:08"},    {{9, 59, 59, 62}, "10:00:00"},
      {{23, 59, 59, 50}, "24:00:00"}, {{23, 59, 59, 49}, "23:59:59"}, {{0, 0, 0, 0}, "00:00:00"},
      {{12, 34, 59, 99}, "12:35:00"}, {{7, 8, 9, 10}, "07:08:09"},
  };
  for (const Rounding& c : cases) {
    fs::remove(LogPath());
    clock_->time = c.time;
    // The date is not advanced by a rounded 24:00:00.
    clock_->date = {1999, 12, 31, 5};
    NothingLeft("YES");
    EXPECT_EQ(GetLog(), std::string("12-31-1999 ") + c.text + " Nothing left to move\r\n")
        << c.text;
  }
}

TEST_F(ActivityLogTest, FailuresReportTheCallersPlace) {
  // A log that cannot be opened: its name is taken by a directory.
  fs::create_directory(LogPath());
  uint32_t line = 0;
  const std::optional<fail::Raised> refused = tw_test::RaisedBy([&] {
    line = __LINE__ + 1;
    LogMoved(*files_, *clock_, "YES", "C:\\IN", "A.B", "D:\\OUT");
  });
  EXPECT_TRUE(refused) << "no raise";
  // Checked with an if instead of an assertion that returns, so the full-disk half runs even when
  // this half fails.
  if (refused) {
    EXPECT_EQ(refused->where.line(), line);
    EXPECT_STREQ(refused->where.file_name(), __FILE__);
  }
  // The directory has to go before the second half, which needs the log to open so that it can
  // fail in the write.
  fs::remove(LogPath());

  // A full disk while the entry is written.
  clock_->full_disk = true;
  const std::optional<fail::Raised> full = tw_test::RaisedBy([&] {
    line = __LINE__ + 1;
    LogNothingLeft(*files_, *clock_, "YES");
  });
  ASSERT_TRUE(full) << "no raise";
  // The short write, not a failed status, is what becomes error 61.
  EXPECT_EQ(full->reason, fail::ErrorCode(61));
  EXPECT_EQ(full->where.line(), line);
}

}  // namespace
}  // namespace activity
