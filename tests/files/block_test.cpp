// Binary files: block transfers at one shared position, the length by three
// seeks, the position limit, a real short write.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fail/errors.h"
#include "files_fixture.h"

namespace tw_files_test {
namespace {

TEST_F(FilesTest, WriteOverTheStartKeepsTheRest) {
  Put("SPOOL/TEN.DAT", "0123456789");
  files_->OPENBINARY("TEN.DAT", 1);
  files_->WRITEBLOCK(1, "abc");
  files_->CLOSEFILES({1});
  EXPECT_EQ(Get("SPOOL/TEN.DAT"), "abc3456789");
}

TEST_F(FilesTest, ShortReadFillsWithZerosAndPositionGrowsByWhatCame) {
  Put("SPOOL/TEN.DAT", "0123456789");
  files_->OPENBINARY("TEN.DAT", 1);
  std::string buffer(6, '?');
  files_->READBLOCK(1, buffer);
  EXPECT_EQ(buffer, "012345");
  buffer.assign(10, '?');
  files_->READBLOCK(1, buffer);
  EXPECT_EQ(buffer, std::string("6789\0\0\0\0\0\0", 10));
  // Position 10 now: a write goes to the end.
  files_->WRITEBLOCK(1, "XY");
  files_->CLOSEFILES({1});
  EXPECT_EQ(Get("SPOOL/TEN.DAT"), "0123456789XY");
}

TEST_F(FilesTest, OneCallPerTransferAndOneSeekBeforeTheFirst) {
  Put("SPOOL/F.DAT", std::string(100, 'f'));
  files_->OPENBINARY("F.DAT", 1);
  const int seeks = log_->Count("seek");
  std::string buffer(30, '\0');
  files_->READBLOCK(1, buffer);
  files_->WRITEBLOCK(1, std::string(30, 'w'));
  files_->READBLOCK(1, buffer);
  EXPECT_EQ(log_->Count("seek"), seeks + 1);
  EXPECT_EQ(log_->Count("read 30"), 2);
  EXPECT_EQ(log_->Count("write 30"), 1);
  files_->CLOSEFILES({1});
  EXPECT_EQ(Get("SPOOL/F.DAT"), std::string(30, 'f') + std::string(30, 'w') + std::string(40, 'f'));
}

TEST_F(FilesTest, EmptyBuffersMoveNothing) {
  Put("SPOOL/F.DAT", "abc");
  files_->OPENBINARY("F.DAT", 1);
  std::string empty;
  files_->READBLOCK(1, empty);
  files_->WRITEBLOCK(1, empty);  // a write of 0 bytes would cut the file
  EXPECT_EQ(log_->Count("read"), 0);
  EXPECT_EQ(log_->Count("write"), 0);
  files_->CLOSEFILES({1});
  EXPECT_EQ(Get("SPOOL/F.DAT"), "abc");
}

TEST_F(FilesTest, FileLengthByThreeSeeksLeavesThePositionAlone) {
  Put("SPOOL/F.DAT", "0123456789");
  files_->OPENBINARY("F.DAT", 1);
  std::string buffer(3, '\0');
  files_->READBLOCK(1, buffer);
  const int seeks = log_->Count("seek");
  EXPECT_EQ(files_->FILELENGTH(1), 10);
  EXPECT_EQ(log_->Count("seek"), seeks + 3);
  EXPECT_EQ(log_->Count("read"), 1);
  files_->READBLOCK(1, buffer);
  EXPECT_EQ(buffer, "345");
}

TEST_F(FilesTest, FailingSeekIsBadRecordNumber) {
  Put("SPOOL/F.DAT", "0123456789");
  files_->OPENBINARY("F.DAT", 1);
  Fail("seek", dos::Status::Fail(1));
  EXPECT_RAISES(files_->FILELENGTH(1), E(63));
  Fail("seek", dos::Status::Fail(1));
  std::string buffer(3, '\0');
  EXPECT_RAISES(files_->READBLOCK(1, buffer), E(63));
  // The file stays open.
  EXPECT_EQ(files_->NEXTFREE(), 2);
}

TEST_F(FilesTest, RefusedTransfers) {
  Put("SPOOL/F.DAT", "0123456789");
  files_->OPENBINARY("F.DAT", 1);
  std::string buffer(3, '\0');
  Fail("read", dos::Status::Fail(5), dos::kExtLockViolation);
  EXPECT_RAISES(files_->READBLOCK(1, buffer), E(70));
  Fail("write", dos::Status::Fail(5), 5);
  EXPECT_RAISES(files_->WRITEBLOCK(1, buffer), E(75));
  Fail("write", dos::Status::Fail(5), dos::kExtSharingViolation);
  EXPECT_RAISES(files_->WRITEBLOCK(1, buffer), E(70));
  EXPECT_EQ(files_->NEXTFREE(), 2);
}

TEST_F(FilesTest, ShortWriteClosesTheFileAndIsDiskFull) {
  // A file the open made: the part that fitted is thrown away with it, and
  // nothing stands under the name, then or once the machine ends.
  files_->OPENBINARY("F.DAT", 1);
  ShortWrites(4, 1);
  EXPECT_RAISES(files_->WRITEBLOCK(1, "0123456789"), E(61));
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_RAISES(files_->FILELENGTH(1), E(52));
  EXPECT_FALSE(Seen("F.DAT").has_value());
  // A file that stood there before keeps what went in, over its old bytes.
  Put("SPOOL/OLD.DAT", "abcdefghij");
  files_->OPENBINARY("OLD.DAT", 1);
  ShortWrites(4, 1);
  EXPECT_RAISES(files_->WRITEBLOCK(1, "0123456789"), E(61));
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_EQ(Get("SPOOL/OLD.DAT"), "0123efghij");

  // A line file: when its full buffer goes out, and when it is closed. What
  // went out of the short write is cut back: no torn line stays.
  files_->OPENAPPEND("A.LOG", 3);
  ShortWrites(4, 1);
  EXPECT_RAISES(files_->WRITELINE(3, std::string(600, 'x')), E(61));
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_RAISES(files_->WRITELINE(3, "y"), E(52));
  EXPECT_EQ(Seen("A.LOG"), "");
  files_->OPENAPPEND("B.LOG", 3);
  files_->WRITELINE(3, "abc");
  ShortWrites(4, 1);
  EXPECT_RAISES(files_->CLOSEFILES({3}), E(61));
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_EQ(Seen("B.LOG"), "");
  // Left empty, the logs stand on the host once the machine ends.
  EndMachine();
  EXPECT_EQ(Get("SPOOL/A.LOG"), "");
  EXPECT_EQ(Get("SPOOL/B.LOG"), "");
  EXPECT_FALSE(Exists("SPOOL/F.DAT"));
}

// A position that would pass 2,147,483,647: the machine is made to claim
// whole reads so that no real data is needed.
class ClaimingDos : public dos::DosWrapper {
 public:
  using DosWrapper::DosWrapper;
  dos::Status read(dos::Handle, void*, size_t count, size_t& done) override {
    ++reads;
    done = count;
    return dos::Status::Ok();
  }
  int reads = 0;
};

TEST_F(FilesTest, PositionLimit) {
  ClaimingDos claiming(*machine_);
  files::FileLayer layer(claiming);
  layer.OPENBINARY("BIG.DAT", 1);
  std::string buffer(1 << 26, '\0');
  for (int i = 0; i < 31; ++i) layer.READBLOCK(1, buffer);  // position 2,080,374,784
  buffer.resize((1 << 26) - 1);  // would end at 2,147,483,647 exactly: allowed
  layer.READBLOCK(1, buffer);
  EXPECT_EQ(claiming.reads, 32);
  std::string one(1, '\0');
  EXPECT_RAISES(layer.READBLOCK(1, one), E(63));
  EXPECT_RAISES(layer.WRITEBLOCK(1, one), E(63));
  EXPECT_EQ(claiming.reads, 32);
  layer.CloseAll();
}

// A real full disk: a child process whose file size limit is 1000 bytes.
TEST_F(FilesTest, RealShortWriteIsDiskFull) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] {
      files_->OPENBINARY("FULL.DAT", 1);
      files_->WRITEBLOCK(1, std::string(800, 'a'));
      files_->WRITEBLOCK(1, std::string(800, 'b'));
    });
    _exit(stop && stop->reason == fail::ErrorCode(61) && files_->NEXTFREE() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The file the open made is thrown away with the part that fitted.
  EXPECT_FALSE(Exists("SPOOL/FULL.DAT"));
}

}  // namespace
}  // namespace tw_files_test
