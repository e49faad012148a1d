// The fault-injecting machine over the machine of the build.
#include <gtest/gtest.h>

#include <string>

#include "dos/testing/faulty_dos.h"
#include "support/temp_drives.h"

namespace {

using dos::CallKind;
using dos::Fault;
using dos::FaultyDos;
using dos::Handle;
using dos::Status;
using tw_test::TempDrives;

// Puts a FaultyDos over a working machine and checks that a chosen call fails while the others
// reach the files below. Faults come as text through Configure or as a Fault through Add, and each
// is picked by a kind of call and its count from 1. The wrapper is built on a reference to
// machine_, which the fixture keeps alive until the test body is over.
class Faulty : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    machine_ = drives_.Machine(c_);
    tw_test::WriteFile(c_ + "/F.TXT", "0123456789");
  }
  TempDrives drives_;
  std::string c_;
  std::unique_ptr<dos::Dos> machine_;
};

TEST_F(Faulty, KthCallOfAKindFailsOnceAndCallsAreCounted) {
  FaultyDos dos(*machine_);
  // The second open fails with code 5 and leaves 32 as the extended error; the third open works,
  // so the fault is spent.
  ASSERT_TRUE(dos.Configure("open#2=code:5/32"));
  Handle h = 0;
  ASSERT_TRUE(dos.open("C:\\F.TXT", dos::kRead, h).ok());
  dos.close(h);
  Status s = dos.open("C:\\F.TXT", dos::kRead, h);
  EXPECT_EQ(s.code, dos::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos::kExtSharingViolation);
  ASSERT_TRUE(dos.open("C:\\F.TXT", dos::kRead, h).ok());
  dos.close(h);
  // The failed open counts too: three opens and two closes make five calls of any kind.
  EXPECT_EQ(dos.calls(CallKind::kOpen), 3u);
  EXPECT_EQ(dos.calls(CallKind::kClose), 2u);
  EXPECT_EQ(dos.calls(CallKind::kAny), 5u);
  EXPECT_EQ(dos.faults_fired(), 1u);
}

TEST_F(Faulty, CriticalErrorsAndAnyCallCounting) {
  FaultyDos dos(*machine_);
  // Both faults fall on the same read: the open is call 1, so the read is call 2 overall and also
  // read 1. The next read succeeds, so neither is left to fire then.
  dos.Add(Fault{CallKind::kAny, 2, Fault::Action::kCritical, 0, 0, dos::kCritNotReady,
                dos::DeviceKind::kDisk, 0});
  ASSERT_TRUE(dos.Configure("read#1=crit:0A/char"));
  Handle h = 0;
  ASSERT_TRUE(dos.open("C:\\F.TXT", dos::kRead, h).ok());
  char buf[4];
  size_t done = 7;
  Status s = dos.read(h, buf, 4, done);  // second call overall, first read
  EXPECT_TRUE(s.critical);
  EXPECT_EQ(done, 0u);
  // Holds for whichever fault supplied the code: 0Ah, for one, would give 19 + 10 = 29.
  EXPECT_EQ(dos.extended_error(), 19 + s.critical_code);
  s = dos.read(h, buf, 4, done);
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(done, 4u);
  dos.close(h);
}

TEST_F(Faulty, ShortWriteLetsPartThrough) {
  FaultyDos dos(*machine_);
  // The second write passes on 3 of its 6 bytes and still returns ok, so only the count tells:
  // abcdef and then ghi.
  ASSERT_TRUE(dos.Configure("write#2=short:3"));
  Handle h = 0;
  ASSERT_TRUE(dos.create("C:\\OUT.BIN", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(dos.write(h, "abcdef", 6, done).ok());
  EXPECT_EQ(done, 6u);
  ASSERT_TRUE(dos.write(h, "ghijkl", 6, done).ok());
  EXPECT_EQ(done, 3u);
  dos.close(h);
  EXPECT_EQ(tw_test::ReadFile(c_ + "/OUT.BIN"), "abcdefghi");

  FaultyDos plain(*machine_);
  // Without a number, short lets nothing through.
  ASSERT_TRUE(plain.Configure("write#1=short"));
  ASSERT_TRUE(plain.open("C:\\OUT.BIN", dos::kWrite, h).ok());
  ASSERT_TRUE(plain.write(h, "XY", 2, done).ok());
  EXPECT_EQ(done, 0u);
  plain.close(h);
}

TEST(FaultText, ParseTable) {
  struct Case {
    std::string text;
    bool ok;
  };
  // Counts start at 1, faults are parted by a semicolon or comma, and short is refused for an
  // open.
  const Case cases[] = {
      {"write#3=short", true},
      {"open#2=crit:02", true},
      {"read#1=code:5", true},
      {"remove#1=code:5/32", true},
      {"close#1=crit:0a/char", true},
      {"call#7=code:1", true},
      {"rename#1=code:17; find#2=code:18, exec#1=code:2", true},
      {"", true},
      {"write#0=short", false},
      {"open=code:5", false},
      {"bogus#1=code:5", false},
      {"open#1=short", false},
      {"open#1=crit:0D", false},
      {"open#1=code:0", false},
      {"open#1=code:x", false},
      {"open#1=crit:02/tape", false},
      {"open#1=explode", false},
  };
  for (const Case& c : cases) {
    tw_test::TempDrives drives;
    auto machine = drives.Machine("/");
    FaultyDos dos(*machine);
    std::string error;
    EXPECT_EQ(dos.Configure(c.text, &error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
  Fault f;
  ASSERT_TRUE(FaultyDos::ParseFault("open#2=crit:02", f, nullptr));
  EXPECT_EQ(f.kind, CallKind::kOpen);
  EXPECT_EQ(f.nth, 2u);
  EXPECT_EQ(f.action, Fault::Action::kCritical);
  EXPECT_EQ(f.critical_code, 0x02);
  // No device was named in the text, so it is the disk.
  EXPECT_EQ(f.device, dos::DeviceKind::kDisk);
}

TEST_F(Faulty, FreeSpaceFaultIsAMissingDriveAndFailingCloseFreesTheHandle) {
  FaultyDos dos(*machine_);
  ASSERT_TRUE(dos.Configure("freespace#1=code:15,close#1=crit:0C"));
  // free_space returns no status, so the fault shows as FFFFh sectors per cluster; the next line's
  // call is the second and gets the real figures.
  EXPECT_EQ(dos.free_space(0).sectors_per_cluster, 0xFFFF);
  EXPECT_NE(dos.free_space(0).sectors_per_cluster, 0xFFFF);
  Handle h = 0;
  ASSERT_TRUE(dos.open("C:\\F.TXT", dos::kRead, h).ok());
  // The close reports the critical error yet gives up the handle, so closing again finds it
  // invalid.
  EXPECT_TRUE(dos.close(h).critical);
  EXPECT_EQ(dos.close(h).code, dos::kInvalidHandle);
}

}  // namespace
