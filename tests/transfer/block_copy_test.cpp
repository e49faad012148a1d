// FILECOPY on the machine of the build: a stop at any step after the destination is
// opened (a break, a failing write, a failing flush) removes the destination
// and leaves the source whole; the copy is made durable before the source
// goes; a failing date and time call stops the copy and removes it.
#include "transfer/block_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "fail/errors.h"
#include "fail/message_table.h"
#include "dos/dos_wrapper.h"
#include "transfer/machine.h"

namespace tw_transfer_test {
namespace {

using transfer::FILECOPY;
using transfer::kBlockSize;

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// Raises the break stop at the check numbered `at` (1 = the first).
class BreakAt final : public fail::StepCheck {
 public:
  explicit BreakAt(int at) : at_(at) {}
  int count() const { return count_; }

 protected:
  void Check(uint16_t, fail::Where where) override {
    if (++count_ == at_) fail::RaiseCode(fail::kBreakCode, where);
  }

 private:
  int at_;
  int count_ = 0;
};

// Records the order of the calls that matter and injects faults.
class Recorder : public dos::DosWrapper {
 public:
  using DosWrapper::DosWrapper;
  dos::Status write(dos::Handle h, const void* b, size_t n, size_t& done) override {
    // Writes to standard output are the console's.
    if (h != dos::kStdOut && ++writes == fail_write) {
      done = 0;
      return dos::Status::Critical(dos::kCritWriteFault);
    }
    const dos::Status st = DosWrapper::write(h, b, n, done);
    if (h != dos::kStdOut && writes == 1 && after_first_write) after_first_write();
    return st;
  }
  dos::Status commit(dos::Handle h) override {
    log.push_back("commit");
    committed = h;
    if (fail_commit) return dos::Status::Critical(dos::kCritGeneralFailure);
    return DosWrapper::commit(h);
  }
  dos::Status remove(const std::string& path) override {
    log.push_back("remove " + path);
    return DosWrapper::remove(path);
  }
  dos::Status find_next(dos::FindArea& area) override {
    if (fail_find_next) return dos::Status::Critical(dos::kCritNotReady);
    return DosWrapper::find_next(area);
  }
  dos::Status get_file_time(dos::Handle h, uint16_t& t, uint16_t& d) override {
    if (fail_time) return dos::Status::Fail(dos::kInvalidHandle);
    return DosWrapper::get_file_time(h, t, d);
  }
  int writes = 0;
  int fail_write = 0;
  std::function<void()> after_first_write;
  bool fail_commit = false;
  bool fail_time = false;
  bool fail_find_next = false;
  dos::Handle committed = 0;
  std::vector<std::string> log;
};

class BlockCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("c/SRC.MSG", Bytes(kSize));
    machine = tree.Machine();
    dos = std::make_unique<Recorder>(*machine);
    parts = std::make_unique<MachineParts>(*dos);
    parts->console.OPENCONSOLE();
  }
  void ExpectSourceWholeAndNoCopy() const {
    EXPECT_TRUE(tree.Read("c/SRC.MSG") == Bytes(kSize));
    EXPECT_EQ(tree.Count("d"), 0u);
  }

  static constexpr size_t kSize = 3 * kBlockSize + 10;
  Drives tree;
  std::unique_ptr<dos::Dos> machine;
  std::unique_ptr<Recorder> dos;
  std::unique_ptr<MachineParts> parts;
  fail::NoStepCheck check;
};

TEST_F(BlockCopyTest, BreakAtAnyStepLeavesTheSourceWholeAndNoCopy) {
  // How many checks a whole copy passes.
  int total = 0;
  {
    Drives t;
    t.Write("c/SRC.MSG", Bytes(kSize));
    const std::unique_ptr<dos::Dos> h = t.Machine();
    MachineParts p(*h);
    p.console.OPENCONSOLE();
    BreakAt never(-1);
    FILECOPY(p.files, p.console, *h, never, "C:\\SRC.MSG", "D:\\DST.MSG");
    total = never.count();
    EXPECT_TRUE(t.Read("d/DST.MSG") == Bytes(kSize));
    EXPECT_FALSE(t.Exists("c/SRC.MSG"));
  }
  ASSERT_GT(total, 10);

  for (int at = 1; at <= total; ++at) {
    SCOPED_TRACE("break at check " + std::to_string(at));
    Drives t;
    t.Write("c/SRC.MSG", Bytes(kSize));
    const std::unique_ptr<dos::Dos> h = t.Machine();
    MachineParts p(*h);
    p.console.OPENCONSOLE();
    BreakAt check(at);
    try {
      FILECOPY(p.files, p.console, *h, check, "C:\\SRC.MSG", "D:\\DST.MSG");
      ADD_FAILURE() << "no stop";
    } catch (const fail::Raised& stop) {
      EXPECT_EQ(stop.reason, fail::kBreakCode);
    }
    EXPECT_TRUE(t.Read("c/SRC.MSG") == Bytes(kSize));
    EXPECT_EQ(t.Count("d"), 0u);
    EXPECT_EQ(p.files.CloseAll(), 0);
  }
}

TEST_F(BlockCopyTest, FailingWriteStopsWithItsOwnErrorAndRemovesTheCopy) {
  dos->fail_write = 2;
  try {
    FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
    ADD_FAILURE() << "no stop";
  } catch (const fail::Raised& stop) {
    EXPECT_EQ(stop.reason, fail::ErrorCode(fail::kDeviceFault));
  }
  ExpectSourceWholeAndNoCopy();
}

TEST_F(BlockCopyTest, CopyIsMadeDurableBeforeTheSourceIsDeleted) {
  FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
  ASSERT_GE(dos->log.size(), 2u);
  EXPECT_EQ(dos->log[dos->log.size() - 2], "commit");
  EXPECT_EQ(dos->log.back(), "remove C:\\SRC.MSG");
  EXPECT_TRUE(tree.Read("d/DST.MSG") == Bytes(kSize));
}

TEST_F(BlockCopyTest, FailingFlushStopsAndRemovesTheCopy) {
  dos->fail_commit = true;
  try {
    FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
    ADD_FAILURE() << "no stop";
  } catch (const fail::Raised& stop) {
    EXPECT_EQ(stop.reason, fail::ErrorCode(fail::kDeviceIOError));
  }
  ExpectSourceWholeAndNoCopy();
}

// The delete of the source looks for further matches after the remove; when
// that search fails the source is gone already, so the copy must stay.
TEST_F(BlockCopyTest, DeleteBrokenOffAfterTheSourceWentKeepsTheCopy) {
  dos->fail_find_next = true;
  try {
    FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
    ADD_FAILURE() << "no stop";
  } catch (const fail::Raised& stop) {
    EXPECT_EQ(stop.reason, fail::ErrorCode(fail::kDiskNotReady));
  }
  EXPECT_FALSE(tree.Exists("c/SRC.MSG"));
  EXPECT_TRUE(tree.Read("d/DST.MSG") == Bytes(kSize));
}

// A copy whose date and time could not be carried over is not delivered:
// the source stays for the next run.
TEST_F(BlockCopyTest, FailingDateAndTimeCallStopsAndRemovesTheCopy) {
  dos->fail_time = true;
  try {
    FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
    ADD_FAILURE() << "no stop";
  } catch (const fail::Raised& stop) {
    EXPECT_EQ(stop.reason, fail::ErrorCode(fail::kPathFileAccessError));
  }
  ExpectSourceWholeAndNoCopy();
}

// A source that grows or shrinks while it is copied (a writer still at it,
// a file cut short) is not delivered: the copy stops before the source's
// delete, the copy goes and the source stays as it now is.
TEST_F(BlockCopyTest, SourceThatChangesLengthDuringTheCopyStaysAndIsNotDelivered) {
  struct Change {
    const char* what;
    size_t new_size;
  };
  for (const Change& c : {Change{"grows", kSize + 20000}, Change{"shrinks", 5000}}) {
    SCOPED_TRACE(c.what);
    tree.Write("c/SRC.MSG", Bytes(kSize));
    dos->writes = 0;
    dos->after_first_write = [&] { tree.Write("c/SRC.MSG", Bytes(c.new_size)); };
    try {
      FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
      ADD_FAILURE() << "no stop";
    } catch (const fail::Raised& stop) {
      EXPECT_EQ(stop.reason, fail::ErrorCode(fail::kInputPastEnd));
    }
    EXPECT_TRUE(tree.Read("c/SRC.MSG") == Bytes(c.new_size));
    EXPECT_EQ(tree.Count("d"), 0u);
    EXPECT_EQ(parts->files.CloseAll(), 0);
  }
}

}  // namespace
}  // namespace tw_transfer_test
