// Hardware errors through the file operations: the number by code and
// device, the disk buffers reset on a write-protected medium, the handle of
// an open under way closed again.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

using dos::Status;

// Injects critical errors into the machine's calls and checks the error number each file operation
// raises for them. The first test runs a table of service, status, expected number and step,
// rebuilding the same open files for each row. The others cover an extended code that comes with
// the critical one, a fault in the middle of an append open, and an open refused for want of
// handles.
TEST_F(FilesTest, HardwareErrorsOfEachOperation) {
  Put("SPOOL/L.DAT", "line\r\n");
  Put("SPOOL/B.DAT", "0123456789");
  struct Case {
    const char* service;
    Status status;
    uint8_t error;
    std::function<void()> step;
  };
  // Declared ahead of the table because the steps hold it by reference.
  std::string buffer(4, '\0');
  // The device counts as well as the code: kCritNotReady gives 71 in the open row but 24 in the
  // write row marked as a character device.
  const Case cases[] = {
      {"open", Status::Critical(dos::kCritNotReady), 71, [&] { files_->OPENLINES("L.DAT", 5); }},
      {"create", Status::Critical(dos::kCritWriteProtect), 70,
       [&] { files_->OPENBINARY("NEW2.DAT", 5); }},
      {"read", Status::Critical(dos::kCritDataError), 57, [&] { files_->READLINE(2); }},
      {"read", Status::Critical(dos::kCritUnknownMedia), 72, [&] { files_->READBLOCK(1, buffer); }},
      {"write", Status::Critical(dos::kCritWriteFault), 25, [&] { files_->WRITEBLOCK(1, buffer); }},
      {"write", Status::Critical(dos::kCritNotReady, dos::DeviceKind::kCharacter), 24,
       [&] { files_->WRITEBLOCK(1, buffer); }},
      {"seek", Status::Critical(dos::kCritSeekError), 57, [&] { files_->FILELENGTH(1); }},
      {"rename", Status::Critical(dos::kCritUnknownUnit), 68,
       [&] { files_->RENAMEFILE("NEW.DAT", "C.DAT"); }},
      {"find", Status::Critical(dos::kCritNotReady), 71, [&] { files_->DELETEFILE("*.X"); }},
      {"remove", Status::Critical(dos::kCritWriteProtect), 70,
       [&] { files_->DELETEFILE("NEW.DAT"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.error));
    // Frees the numbers left by the previous row, so that 1 and 2 can be opened again.
    files_->CloseAll();
    Put("SPOOL/NEW.DAT", "");
    files_->OPENBINARY("B.DAT", 1);
    files_->OPENLINES("L.DAT", 2);
    const int resets = log_->resets;
    // Queued after the setup, whose own opens would otherwise use up the fault.
    Fail(c.service, c.status);
    EXPECT_TRUE(tw_test::Raises(c.step, E(c.error)));
    faulty_->Clear();
    // The log counts over the whole test, hence the difference: one reset for the write-protected
    // rows, none for the others.
    EXPECT_EQ(log_->resets - resets, c.status.critical_code == dos::kCritWriteProtect ? 1 : 0);
    // Numbers 1 and 2 are still open after the error, so 3 is the lowest free one.
    EXPECT_EQ(files_->NEXTFREE(), 3);
  }
}

TEST_F(FilesTest, SharingViolationOverridesTheCriticalCode) {
  Put("SPOOL/B.DAT", "0123456789");
  files_->OPENBINARY("B.DAT", 1);
  std::string buffer(4, '\0');
  Fail("read", Status::Critical(dos::kCritGeneralFailure), dos::kExtSharingViolation);
  EXPECT_RAISES(files_->READBLOCK(1, buffer), E(70));
  Fail("write", Status::Critical(dos::kCritWriteProtect), dos::kExtLockViolation);
  EXPECT_RAISES(files_->WRITEBLOCK(1, buffer), E(70));
}

TEST_F(FilesTest, HardwareErrorDuringAppendOpenClosesTheHandle) {
  Put("SPOOL/A.LOG", "old\r\n");
  // The open succeeds and the fault hits the read of the file's tail, when a handle already exists
  // that has to be given back.
  Fail("read", Status::Critical(dos::kCritNotReady));
  EXPECT_RAISES(files_->OPENAPPEND("A.LOG", 3), E(71));
  EXPECT_EQ(log_->Count("close"), 1);
  EXPECT_EQ(files_->NEXTFREE(), 1);
  files_->OPENAPPEND("A.LOG", 3);  // nothing left open under the path
}

TEST_F(FilesTest, NoHandleLeft) {
  Put("SPOOL/A.DAT", "a");
  // A plain DOS failure with extended code 4, not a critical error; it comes out as 67.
  Fail("open", Status::Fail(dos::kTooManyOpenFiles), 4);
  EXPECT_RAISES(files_->OPENBINARY("A.DAT", 1), E(67));
}

}  // namespace
}  // namespace tw_files_test
