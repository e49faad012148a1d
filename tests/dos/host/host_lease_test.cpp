// A file that another process holds open for writing is not yet a mail, as
// the host's read leases tell: the built-in listing leaves it out, an open
// to read it, its move and its delete are sharing violations with nothing
// touched; a writer that comes while the machine reads the file breaks the
// lease, is let through at once, and the machine gives that file up (the
// read, the identity check and the delete refuse) rather than carry on with
// a file in flux. The machine's own handles never count as another writer.
// (Here the test itself is the other process: its descriptors are none of
// the machine's.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "dos/file_identity.h"
#include "dos/host/host_dos.h"
#include "host_fixture.h"
#include "support/wait.h"

namespace {

using dos::Handle;
using dos::Status;
using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

class HostLease : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    drives_.MakeDir("c/in");
    drives_.MakeDir("c/out");
    tw_test::WriteFile(c_ + "/in/busy.msg", "being written");
    tw_test::WriteFile(c_ + "/in/done.msg", "whole");
    dos_ = MakeHostDos(drives_, c_);
  }
  void TearDown() override {
    if (writer_ >= 0) ::close(writer_);
  }
  // Another process's descriptor open for writing.
  void Write(const std::string& rel) {
    writer_ = ::open((c_ + "/" + rel).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer_, 0);
  }
  void ExpectSharingViolation(const Status& s, const char* what) {
    EXPECT_TRUE(s.critical) << what << ": code " << s.code;
    EXPECT_EQ(dos_->extended_error(), dos::kExtSharingViolation) << what;
  }
  std::string Listing() {
    EXPECT_TRUE(dos_->exec("\\COMMAND.COM", "/C DIR /B/O:D C:\\IN\\* > LIST.DAT").ok());
    Handle h = 0;
    EXPECT_TRUE(dos_->open("C:\\LIST.DAT", dos::kRead, h).ok());
    char buf[256];
    size_t done = 0;
    dos_->read(h, buf, sizeof buf, done);
    dos_->close(h);
    return std::string(buf, done);
  }

  TempDrives drives_;
  std::string c_;
  std::unique_ptr<dos::host::HostDos> dos_;
  int writer_ = -1;
};

TEST_F(HostLease, AFileAnotherProcessWritesIsNoMailYet) {
  Write("in/busy.msg");
  EXPECT_EQ(Listing(), "DONE.MSG\r\n");
  Handle h = 0;
  ExpectSharingViolation(dos_->open("C:\\IN\\BUSY.MSG", dos::kRead, h), "open");
  ExpectSharingViolation(dos_->rename("C:\\IN\\BUSY.MSG", "C:\\OUT\\BUSY.MSG"), "rename");
  ExpectSharingViolation(dos_->remove("C:\\IN\\BUSY.MSG"), "delete");
  EXPECT_EQ(tw_test::ReadFile(c_ + "/in/busy.msg"), "being written");
  EXPECT_TRUE(tw_test::List(c_ + "/out").empty());
  // Once the writer is done, it is mail like any other.
  ::close(writer_);
  writer_ = -1;
  EXPECT_EQ(Listing(), "BUSY.MSG\r\nDONE.MSG\r\n");
  EXPECT_TRUE(dos_->rename("C:\\IN\\BUSY.MSG", "C:\\OUT\\BUSY.MSG").ok());
}

// The probe's delete of an empty file in the destination that another
// process is still writing.
TEST_F(HostLease, AnEmptyFileAnotherProcessWritesIsNotDeleted) {
  tw_test::WriteFile(c_ + "/out/new.msg", "");
  Write("out/new.msg");
  ExpectSharingViolation(dos_->remove("C:\\OUT\\NEW.MSG"), "delete");
  ASSERT_EQ(::write(writer_, "theirs", 6), 6);
  EXPECT_EQ(tw_test::ReadFile(c_ + "/out/new.msg"), "theirs");
}

// A writer that comes while the machine reads the file: its open goes
// through at once (the lease is let go in the signal handler), and the
// machine gives the file up at its next look, after the handle's close too.
TEST_F(HostLease, AWriterWhoComesDuringTheReadIsLetThroughAndTheMoveGivenUp) {
  for (bool closed_first : {false, true}) {
    SCOPED_TRACE(closed_first ? "after the handle's close" : "while the handle is open");
    tw_test::WriteFile(c_ + "/in/late.msg", "0123456789");
    Handle h = 0;
    ASSERT_TRUE(dos_->open("C:\\IN\\LATE.MSG", dos::kRead, h).ok());
    char buf[4];
    size_t done = 0;
    ASSERT_TRUE(dos_->read(h, buf, sizeof buf, done).ok());
    dos::FileIdentity identity;
    ASSERT_TRUE(dos_->file_identity(h, identity).ok());
    if (closed_first) {
      ASSERT_TRUE(dos_->close(h).ok());
    }
    const int opened = tw_host_test::OpenAsWriter(c_ + "/in/late.msg");
    ASSERT_NE(opened, -2) << "the writer's open did not come through";
    ASSERT_GE(opened, 0);
    ASSERT_EQ(::write(opened, "more", 4), 4);
    if (!closed_first) {
      ExpectSharingViolation(dos_->read(h, buf, sizeof buf, done), "read");
      dos_->close(h);
    }
    bool same = true;
    ExpectSharingViolation(dos_->same_file("C:\\IN\\LATE.MSG", identity, same), "identity");
    ExpectSharingViolation(dos_->remove("C:\\IN\\LATE.MSG"), "delete");
    ::close(opened);
    EXPECT_EQ(tw_test::ReadFile(c_ + "/in/late.msg"), "0123456789more");
    ::unlink((c_ + "/in/late.msg").c_str());
  }
}

// The length and date of a file read under a lease come from its open while
// the lease holds: each way the file can change meanwhile (another process
// writes it, the machine writes it through another handle or sets its date)
// is seen by the handle that reads it.
TEST_F(HostLease, AFileReadUnderALeaseShowsEveryChangeOfItsLengthAndDate) {
  enum Change { kOtherProcessWrites, kOwnHandleWrites, kOwnDateSet };
  for (const Change change : {kOtherProcessWrites, kOwnHandleWrites, kOwnDateSet}) {
    SCOPED_TRACE(static_cast<int>(change));
    tw_test::WriteFile(c_ + "/in/grow.msg", "0123456789");
    Handle h = 0;
    ASSERT_TRUE(dos_->open("C:\\IN\\GROW.MSG", dos::kRead, h).ok());
    uint32_t end = 0;
    ASSERT_TRUE(dos_->seek(h, 0, dos::kFromEnd, end).ok());
    ASSERT_EQ(end, 10u);
    uint16_t time = 0;
    uint16_t date = 0;
    ASSERT_TRUE(dos_->get_file_time(h, time, date).ok());
    const uint16_t new_date = static_cast<uint16_t>(((2001 - 1980) << 9) | (2 << 5) | 3);
    if (change == kOtherProcessWrites) {
      std::atomic<int> opened{-2};
      std::thread writer(
          [&] { opened = ::open((c_ + "/in/grow.msg").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); });
      ASSERT_TRUE(tw_test::WaitUntil([&] { return opened.load() != -2; }, 20));
      writer.join();
      ASSERT_GE(opened.load(), 0);
      ASSERT_EQ(::write(opened, "more", 4), 4);
      ::close(opened);
    } else if (change == kOwnHandleWrites) {
      Handle rw = 0;
      ASSERT_TRUE(dos_->open("C:\\IN\\GROW.MSG", dos::kReadWrite, rw).ok());
      uint32_t at = 0;
      ASSERT_TRUE(dos_->seek(rw, 0, dos::kFromEnd, at).ok());
      size_t done = 0;
      ASSERT_TRUE(dos_->write(rw, "more", 4, done).ok());
      ASSERT_TRUE(dos_->close(rw).ok());
    } else {
      ASSERT_TRUE(dos_->set_file_time(h, time, new_date).ok());
    }
    if (change == kOwnDateSet) {
      uint16_t now_time = 0;
      uint16_t now_date = 0;
      ASSERT_TRUE(dos_->get_file_time(h, now_time, now_date).ok());
      EXPECT_EQ(now_date, new_date);
      ASSERT_TRUE(dos_->seek(h, 0, dos::kFromEnd, end).ok());
      EXPECT_EQ(end, 10u);
    } else {
      ASSERT_TRUE(dos_->seek(h, 0, dos::kFromEnd, end).ok());
      EXPECT_EQ(end, 14u);
    }
    dos_->close(h);
    ::unlink((c_ + "/in/grow.msg").c_str());
  }
}

// Another process renames a new file over the one the machine read, after
// the machine's look at the name: the delete that follows is refused and the
// new file stays.
TEST_F(HostLease, AFileRenamedOverTheOneReadIsNotDeleted) {
  Handle h = 0;
  ASSERT_TRUE(dos_->open("C:\\IN\\DONE.MSG", dos::kRead, h).ok());
  char buf[8];
  size_t done = 0;
  ASSERT_TRUE(dos_->read(h, buf, sizeof buf, done).ok());
  ASSERT_TRUE(dos_->close(h).ok());
  tw_test::WriteFile(c_ + "/new.tmp", "a new mail");
  ASSERT_EQ(::rename((c_ + "/new.tmp").c_str(), (c_ + "/in/done.msg").c_str()), 0);
  ExpectSharingViolation(dos_->remove("C:\\IN\\DONE.MSG"), "delete");
  EXPECT_EQ(tw_test::ReadFile(c_ + "/in/done.msg"), "a new mail");
}

// The machine's own writing handle is no other writer: a file it opened
// to read and write, and wrote, can still be read, moved and deleted.
TEST_F(HostLease, TheMachinesOwnHandlesNeverCount) {
  Handle rw = 0;
  ASSERT_TRUE(dos_->open("C:\\IN\\DONE.MSG", dos::kReadWrite, rw).ok());
  size_t done = 0;
  ASSERT_TRUE(dos_->write(rw, "W", 1, done).ok());
  Handle r = 0;
  ASSERT_TRUE(dos_->open("C:\\IN\\DONE.MSG", dos::kRead, r).ok());
  char buf[8];
  ASSERT_TRUE(dos_->read(r, buf, sizeof buf, done).ok());
  EXPECT_EQ(std::string(buf, done), "Whole");
  ASSERT_TRUE(dos_->close(r).ok());
  EXPECT_TRUE(dos_->rename("C:\\IN\\DONE.MSG", "C:\\OUT\\DONE.MSG").ok());
  ASSERT_TRUE(dos_->close(rw).ok());
  EXPECT_TRUE(dos_->remove("C:\\OUT\\DONE.MSG").ok());
  // And a file it made itself is no other process's either.
  Handle made = 0;
  ASSERT_TRUE(dos_->create("C:\\OUT\\MINE.MSG", 0, made).ok());
  ASSERT_TRUE(dos_->write(made, "mine", 4, done).ok());
  ASSERT_TRUE(dos_->commit(made).ok());
  Handle again = 0;
  EXPECT_TRUE(dos_->open("C:\\OUT\\MINE.MSG", dos::kRead, again).ok());
  dos_->close(again);
  dos_->close(made);
}

}  // namespace
