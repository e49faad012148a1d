// Closing: last-named first, unknown numbers skipped, the number free after
// any failure; NEXTFREE; the end-of-process close of everything.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

// Drives the file layer through closing files and checks three things: the order of the machine's
// close calls, the error number raised, and which number NEXTFREE gives afterwards. Faults are
// queued with Fail before the step that should meet them, so the place of that call decides which
// close or write fails. CLOSEFILES raises its error, while CloseAll returns the number, 0 when
// nothing failed. The last test leaves closing aside and checks that a raise carries the place of
// the caller.
TEST_F(FilesTest, CloseSkipsFreeNumbersAndClosesLastNamedFirst) {
  files_->CLOSEFILES({1, 2, 0, 256, -5});
  files_->OPENBINARY("A.DAT", 1);
  files_->OPENBINARY("B.DAT", 2);
  const dos::Handle a = files_->FILEHANDLE(1);
  const dos::Handle b = files_->FILEHANDLE(2);
  // Opening makes calls of its own, so the log is emptied here to leave the closes alone to
  // compare.
  log_->calls.clear();
  files_->CLOSEFILES({1, 7, 2});
  // 7 is not open and leaves no trace between the two closes.
  EXPECT_EQ(log_->calls,
            (std::vector<std::string>{"close " + std::to_string(b), "close " + std::to_string(a)}));
  files_->CLOSEFILES({1});
  files_->CLOSEFILES({1});
  // Number 1 was already closed, so neither further call reaches the machine and the log stays at
  // two.
  EXPECT_EQ(log_->calls.size(), 2u);
}

TEST_F(FilesTest, NextFree) {
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_EQ(files_->NEXTFREE(), 1);  // not reserved
  files_->OPENBINARY("A.DAT", 1);
  files_->OPENBINARY("B.DAT", 2);
  EXPECT_EQ(files_->NEXTFREE(), 3);
  // With 2 still open, the gap at 1 is given before 3: the lowest free number wins.
  files_->CLOSEFILES({1});
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, ManyOpenFilesAtOnce) {
  for (int n = 1; n <= 255; ++n) files_->OPENBINARY("A.DAT", n);
  // With all of 1 to 255 taken the answer is 256, which an open then refuses with 52.
  EXPECT_EQ(files_->NEXTFREE(), 256);
  EXPECT_RAISES(files_->OPENBINARY("A.DAT", 256), E(52));
  EXPECT_EQ(files_->CloseAll(), 0);
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, FailingCloseLeavesTheNumberFree) {
  files_->OPENAPPEND("A.LOG", 3);
  files_->WRITELINE(3, "kept");
  Fail("close", dos::Status::Fail(dos::kInvalidHandle), 5);
  EXPECT_RAISES(files_->CLOSEFILES({3}), E(75));
  EXPECT_EQ(files_->NEXTFREE(), 1);
  // The buffered line is written before the handle is closed, so a failing close does not lose it.
  EXPECT_EQ(Get("SPOOL/A.LOG"), "kept\r\n");
  // A refused write of the pending output: reported, and the number is free.
  files_->OPENAPPEND("A.LOG", 3);
  files_->WRITELINE(3, "lost");
  // WRITELINE has only buffered the text, so this fault waits for the write made by CLOSEFILES.
  // The extended code turns the refusal into 70.
  Fail("write", dos::Status::Fail(5), dos::kExtLockViolation);
  EXPECT_RAISES(files_->CLOSEFILES({3}), E(70));
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, HardwareErrorOnCloseClosesAgain) {
  files_->OPENBINARY("A.DAT", 1);
  const dos::Handle h = files_->FILEHANDLE(1);
  log_->calls.clear();
  Fail("close", dos::Status::Critical(dos::kCritNotReady));
  EXPECT_RAISES(files_->CLOSEFILES({1}), E(71));
  // The fault covers one close, so the second call on the same handle goes through.
  EXPECT_EQ(log_->Count("close " + std::to_string(h)), 2);
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, HardwareErrorOnTheCloseAfterCreate) {
  Fail("close", dos::Status::Critical(dos::kCritWriteFault));
  EXPECT_RAISES(files_->OPENBINARY("NEW.DAT", 1), E(25));
  EXPECT_EQ(log_->Count("close"), 2);
  EXPECT_EQ(log_->Count("open"), 1);
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, CloseAllWritesPendingOutputAndGivesTheFirstError) {
  files_->OPENAPPEND("A.LOG", 3);
  files_->OPENAPPEND("B.LOG", 4);
  files_->OPENBINARY("C.DAT", 9);
  files_->WRITELINE(3, "a");
  files_->WRITELINE(4, "b");
  // No extended code, one failure, one write let through first: the write for number 3 succeeds
  // and the one for number 4 fails.
  Fail("write", dos::Status::Critical(dos::kCritWriteFault), 0, 1, 1);
  EXPECT_EQ(files_->CloseAll(), 25);
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_EQ(Get("SPOOL/A.LOG"), "a\r\n");
  EXPECT_EQ(Seen("B.LOG"), "");
  EXPECT_EQ(Seen("C.DAT"), "");
  // The error was handed out once and is not kept for a second call.
  EXPECT_EQ(files_->CloseAll(), 0);
  // Files that stayed empty reach the host when the machine ends, so B.LOG and C.DAT can be read
  // with Get from here on.
  EndMachine();
  EXPECT_EQ(Get("SPOOL/B.LOG"), "");
  EXPECT_EQ(Get("SPOOL/C.DAT"), "");
}

}  // namespace
}  // namespace tw_files_test

namespace tw_files_test {
namespace {

// A failure is reported at the caller's line, whichever operation fails.
TEST_F(FilesTest, FailingPlaceIsTheCallersLine) {
  const std::function<void(fail::Where)> steps[] = {
      [&](fail::Where w) { files_->OPENLINES("NONE.DAT", 2, w); },
      [&](fail::Where w) { files_->READLINE(9, w); },
      [&](fail::Where w) { files_->DELETEFILE("NONE.*", w); },
      [&](fail::Where w) { files_->RENAMEFILE("NONE.DAT", "X.DAT", w); },
  };
  for (const auto& step : steps) {
    // Taken on a different line from the lambdas above, so a match shows that the place handed in
    // is the one reported.
    const fail::Where here = fail::Where::current();
    const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { step(here); });
    if (!stop) {
      ADD_FAILURE() << "no stop";
      // ADD_FAILURE does not leave the test, and the empty optional must not be read below.
      continue;
    }
    EXPECT_EQ(stop->where.line(), here.line());
    EXPECT_STREQ(stop->where.file_name(), here.file_name());
  }
  // With the default argument the place is the line of the call itself.
  const uint32_t line = fail::Where::current().line() + 1;
  // Must stay on the line directly after the one that computes `line`, which counts on that
  // distance of one.
  const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { files_->FILELENGTH(42); });
  ASSERT_TRUE(stop) << "no stop";
  EXPECT_EQ(stop->where.line(), line);
}

}  // namespace
}  // namespace tw_files_test
