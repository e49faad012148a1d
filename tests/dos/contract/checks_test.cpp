// The dates and times of files, and the checks the program asks of its
// machine before and after a copy: a file's identity, whether a name still
// names that file, whether a file could be deleted, whether two paths are
// one folder, and the hold of a folder for the run.
#include <ctime>
#include <functional>

#include "dos/contract/contract_fixture.h"
#include "dos/dos_time.h"

namespace contract {
namespace {

using ContractTimes = Contract;
using ContractChecks = Contract;

// 2023-11-14 22:13:21.1234567 UTC: a time both hosts keep exactly (100 ns
// steps).
constexpr int64_t kSec = 1700000001;
// The second is odd and the fraction is not zero, so a DOS time word cannot hold this time: 21
// seconds become 10 steps of two, which read back as 20. A time rebuilt from the words alone
// therefore differs from this one.
constexpr long kNsec = 123456700;

TEST_F(ContractTimes, AGetGivesTheLocalTimeInTwoSecondSteps) {
  drives.Write("c/a.msg", "a", kSec, kNsec);
  const dos::Handle h = Open("C:\\A.MSG", dos::kRead);
  uint16_t time = 0;
  uint16_t date = 0;
  ASSERT_TRUE(machine->get_file_time(h, time, date).ok());
  const time_t t = static_cast<time_t>(kSec);
  // The expected words come from the host's own local time, so the test holds in whatever time
  // zone it runs.
  const std::tm* local = std::localtime(&t);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(time, dos::PackTime(local->tm_hour, local->tm_min, local->tm_sec));
  // tm_year counts from 1900 and tm_mon from 0, while PackDate takes the full year and a month
  // from 1.
  EXPECT_EQ(date, dos::PackDate(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday));
}

// The two words are too coarse to carry kSec and kNsec, so an exact match at the end shows that
// the machine links words it gave out for one handle to that file's full time when they are set on
// another.
TEST_F(ContractTimes, ASetWithAnotherHandlesWordsCarriesItsExactTimeOver) {
  struct Case {
    const char* what;
    const char* name;  // the file set, in C:
    bool made;         // one the machine makes, else an existing one
    bool empty;        // a made file that stays empty, published by a commit
  };
  const Case cases[] = {
      {"an existing file", "DST.MSG", false, false},
      {"a made file", "MADE.MSG", true, false},
      {"a made file that stays empty", "EMPTY.MSG", true, true},
  };
  drives.Write("c/src.msg", "mail", kSec, kNsec);
  drives.Write("c/DST.MSG", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string("C:\\") + c.name;
    const dos::Handle src = Open("C:\\SRC.MSG", dos::kRead);
    dos::Handle dst = 0;
    if (c.made) {
      ASSERT_TRUE(machine->create(path, 0, dst).ok());
    } else {
      dst = Open(path, dos::kReadWrite);
    }
    size_t done = 0;
    if (!c.empty) {
      // The data goes in before the time is set, the order a copy uses, so the close that follows
      // must keep the set time and not leave the time of the write.
      ASSERT_TRUE(machine->write(dst, "mail", 4, done).ok());
    }
    uint16_t time = 0;
    uint16_t date = 0;
    ASSERT_TRUE(machine->get_file_time(src, time, date).ok());
    ASSERT_TRUE(machine->set_file_time(dst, time, date).ok());
    if (c.empty) {
      ASSERT_TRUE(machine->commit(dst).ok());
    }
    ASSERT_TRUE(machine->close(dst).ok());
    ASSERT_TRUE(machine->close(src).ok());
    // Read from the host after both handles are closed, so it is the time that stays on the file
    // and not one remembered for a handle.
    EXPECT_EQ(drives.MTime(std::string("c/") + c.name), (tw_test::FileTime{kSec, kNsec}));
  }
}

// The source's words are fetched first, so the machine has an exact time it could wrongly reuse.
// Different words must give just what they say, with no fraction carried over from the source.
TEST_F(ContractTimes, OtherWordsGiveTheirOwnTimeToTheSecond) {
  drives.Write("c/src.msg", "mail", kSec, kNsec);
  drives.Write("c/other.msg", "o");
  const dos::Handle src = Open("C:\\SRC.MSG", dos::kRead);
  uint16_t got_time = 0;
  uint16_t got_date = 0;
  ASSERT_TRUE(machine->get_file_time(src, got_time, got_date).ok());
  dos::Handle h = Open("C:\\OTHER.MSG", dos::kReadWrite);
  // 30 seconds is even, 15 steps of two, so the words can come back unchanged.
  const uint16_t time = dos::PackTime(10, 20, 30);
  const uint16_t date = dos::PackDate(2001, 2, 3);
  ASSERT_TRUE(machine->set_file_time(h, time, date).ok());
  ASSERT_TRUE(machine->close(h).ok());
  // Opened anew, so the words are read through a handle that never had them set.
  h = Open("C:\\OTHER.MSG", dos::kRead);
  uint16_t again_time = 0;
  uint16_t again_date = 0;
  ASSERT_TRUE(machine->get_file_time(h, again_time, again_date).ok());
  EXPECT_EQ(again_time, time);
  EXPECT_EQ(again_date, date);
  EXPECT_EQ(drives.MTime("c/other.msg").nsec, 0);
}

// Each case spoils one field with a value that still fits its bits, so the machine has to check
// ranges and not just unpack. The year field counts from 1980, so 21 is 2001; the seconds field
// counts in twos, so 30 is second 60.
TEST_F(ContractTimes, WordsThatHoldNoDateAreCodeOneAndChangeNothing) {
  drives.Write("c/a.msg", "a", kSec, kNsec);
  // Open for writing, so a refusal comes from the words and not from the access mode.
  const dos::Handle h = Open("C:\\A.MSG", dos::kReadWrite);
  const uint16_t good_time = dos::PackTime(10, 20, 30);
  const uint16_t good_date = dos::PackDate(2001, 2, 3);
  struct Case {
    const char* what;
    uint16_t time;
    uint16_t date;
  };
  const Case cases[] = {
      {"month 0", good_time, static_cast<uint16_t>((21 << 9) | (0 << 5) | 3)},
      {"month 13", good_time, static_cast<uint16_t>((21 << 9) | (13 << 5) | 3)},
      {"day 0", good_time, static_cast<uint16_t>((21 << 9) | (2 << 5) | 0)},
      {"hour 24", static_cast<uint16_t>(24 << 11), good_date},
      {"minute 60", static_cast<uint16_t>(60 << 5), good_date},
      {"second 60", static_cast<uint16_t>(30), good_date},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(machine->set_file_time(h, c.time, c.date).code, dos::kInvalidFunction);
    EXPECT_EQ(machine->extended_error(), dos::kInvalidFunction);
  }
  ASSERT_TRUE(machine->close(h).ok());
  // After all six refusals the file still has its first time, down to the fraction.
  EXPECT_EQ(drives.MTime("c/a.msg"), (tw_test::FileTime{kSec, kNsec}));
}

// The identity of a file read, and whether its name still names it after
// another process changed it, put another file under the name, or took it.
TEST_F(ContractChecks, SameFileTellsTheFileReadFromAnyOther) {
  struct Case {
    const char* what;
    const char* name;                       // in C:
    std::function<void(Contract&)> change;  // after the file was read and closed
    bool same;
  };
  const Case cases[] = {
      {"unchanged", "KEPT.MSG", [](Contract&) {}, true},
      {"longer", "GROWN.MSG",
       [](Contract& t) { t.drives.Write("c/GROWN.MSG", "the mail, longer", kSec, kNsec); }, false},
      {"another file under the name", "SWAP.MSG",
       [](Contract& t) {
         // The original moves away and a new file with the same bytes, size and time takes its
         // name, so size and date cannot tell the two apart. A failed ASSERT in here leaves the
         // lambda, not the test.
         ASSERT_TRUE(t.machine->rename("C:\\SWAP.MSG", "C:\\OLD.MSG").ok());
         t.drives.Write("c/SWAP.MSG", "the mail", kSec, kNsec);
       },
       false},
      {"the name gone", "GONE.MSG",
       [](Contract& t) { ASSERT_TRUE(t.machine->remove("C:\\GONE.MSG").ok()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string("C:\\") + c.name;
    drives.Write(std::string("c/") + c.name, "the mail", kSec, kNsec);
    const dos::Handle h = Open(path, dos::kRead);
    dos::FileIdentity identity;
    ASSERT_TRUE(machine->file_identity(h, identity).ok());
    EXPECT_EQ(identity.size, 8u);
    ASSERT_TRUE(machine->close(h).ok());
    c.change(*this);
    // Starts as the wrong answer, so a call that succeeds without setting it fails the check.
    bool same = !c.same;
    const dos::Status s = machine->same_file(path, identity, same);
    // A critical error is accepted as another way to say "not the same", so it must not come up
    // for the unchanged file.
    if (s.critical) {
      // Where the machine can tell, a file opened for writing since it was
      // read is no longer the file read.
      EXPECT_FALSE(c.same);
      EXPECT_EQ(machine->extended_error(), dos::kExtSharingViolation);
    } else {
      ASSERT_TRUE(s.ok()) << "code " << s.code;
      EXPECT_EQ(same, c.same);
    }
  }
  bool same = true;
  dos::FileIdentity identity;
  // A missing folder is an error, unlike a name missing from a folder that exists, which the cases
  // above accept as an answer of not the same.
  EXPECT_EQ(machine->same_file("C:\\NODIR\\KEPT.MSG", identity, same).code, dos::kPathNotFound);
}

TEST_F(ContractChecks, DeletableTellsBeforeACopyWhatCouldNotBeDeletedAfterIt) {
  drives.Write("c/free.msg", "mail");
  drives.Write("c/ro.msg", "mail");
  tw_test::SetReadOnly(drives.Path("c/ro.msg"), true);
  struct Case {
    const char* path;
    uint16_t code;
  };
  // The read-only file stays last: the reason checked after the loop is that of the latest
  // failure.
  const Case cases[] = {
      {"C:\\FREE.MSG", dos::kOk},
      {"C:\\NONE.MSG", dos::kFileNotFound},
      {"C:\\NODIR\\FREE.MSG", dos::kPathNotFound},
      {"C:\\RO.MSG", dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(machine->deletable(c.path).code, c.code);
  }
  EXPECT_EQ(machine->last_failure().reason,
            "the file is read-only, so it could not be deleted after its copy; nothing was copied");
  // Asking must not delete: both files are still there, the deletable one included.
  EXPECT_EQ(drives.List("c"), (std::vector<std::string>{"free.msg", "ro.msg"}));
}

TEST_F(ContractChecks, SameFolderSeesTwoLettersOnOneFolder) {
  drives.MapTo('E', drives.Path("c"));
  drives.MakeDir("c/in");
  drives.Write("c/file.msg", "");
  // Made again after E: is mapped, so the machine under test starts with both letters on the one
  // folder.
  machine = drives.Machine(drives.Path("c"));
  struct Case {
    const char* a;
    const char* b;
    uint16_t code;
    bool same;
  };
  // The missing folder is tried on either side, since both paths must be checked, and a file's
  // name does not count as a folder.
  const Case cases[] = {
      {"C:\\", "E:\\", dos::kOk, true},
      {"C:\\IN", "E:\\IN", dos::kOk, true},
      {"C:\\", "D:\\", dos::kOk, false},
      {"C:\\IN", "C:\\", dos::kOk, false},
      {"C:\\NONE", "D:\\", dos::kPathNotFound, false},
      {"D:\\", "C:\\NONE", dos::kPathNotFound, false},
      {"C:\\FILE.MSG", "C:\\", dos::kPathNotFound, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    bool same = !c.same;
    EXPECT_EQ(machine->same_folder(c.a, c.b, same).code, c.code);
    // The answer is compared only when the call succeeds; on an error the test asks nothing of it.
    if (c.code == dos::kOk) {
      EXPECT_EQ(same, c.same);
    }
  }
}

TEST_F(ContractChecks, AFolderHeldByOneMachineIsRefusedToAnother) {
  drives.Write("c/file.msg", "");
  ASSERT_TRUE(machine->hold_folder("C:\\").ok());
  EXPECT_TRUE(machine->hold_folder("C:\\").ok()) << "held already by this machine";
  // A second machine over the same drives stands for another run. What it is refused is the
  // folder, not holding as such, as D: shows.
  auto second = drives.Machine(drives.Path("c"));
  EXPECT_EQ(second->hold_folder("C:\\").code, dos::kAccessDenied);
  // The extended error tells a folder in use from other refusals that share the access denied
  // code.
  EXPECT_EQ(second->extended_error(), dos::kExtLockViolation);
  EXPECT_TRUE(second->hold_folder("D:\\").ok()) << "another folder is free";
  EXPECT_EQ(second->hold_folder("C:\\NONE").code, dos::kPathNotFound);
  EXPECT_EQ(second->hold_folder("C:\\FILE.MSG").code, dos::kPathNotFound);
  // Destroying the machine is what ends its hold; no release call is made.
  machine.reset();
  EXPECT_TRUE(second->hold_folder("C:\\").ok()) << "free when its holder goes";
}

}  // namespace
}  // namespace contract
