// FILECOPY on the machine of the build: a stop at any step before the copy
// is published (a break, a failing write, flush or date and time call)
// leaves no copy and the source whole, and reports the block copy's line; a
// stop after it leaves the whole copy and the source, which the next run
// recognises as delivered; the copy is made durable before the source goes.
#include "transfer/block_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_wrapper.h"
#include "fail/errors.h"
#include "fail/line_mark.h"
#include "fail/message_table.h"
#include "support/raised.h"
#include "transfer/machine.h"

namespace tw_transfer_test {
namespace {

using transfer::FILECOPY;
using transfer::kBlockSize;
using tw_test::Pattern;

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
  dos::Status commit_copy(dos::Handle copy, dos::Handle source) override {
    log.push_back("commit");
    committed = copy;
    if (fail_commit) return dos::Status::Critical(dos::kCritGeneralFailure);
    return DosWrapper::commit_copy(copy, source);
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

constexpr size_t kSize = 3 * kBlockSize + 10;

// One copy's world: drives C: and D: with the source C:\SRC.MSG, the
// machine of the build behind the recorder, and what sits on it.
struct Rig {
  Rig() {
    tree.Write("c/SRC.MSG", Pattern(kSize));
    machine = tree.Machine();
    dos = std::make_unique<Recorder>(*machine);
    parts = std::make_unique<MachineParts>(*dos);
    parts->console.OPENCONSOLE();
  }
  void Copy(fail::StepCheck& check) {
    FILECOPY(parts->files, parts->console, *dos, check, "C:\\SRC.MSG", "D:\\DST.MSG");
  }
  void ExpectSourceWholeAndNoCopy() const {
    EXPECT_TRUE(tree.Read("c/SRC.MSG") == Pattern(kSize));
    EXPECT_EQ(tree.Count("d"), 0u);
  }
  // The next run, on a machine of its own, moves the file with the same
  // names: afterwards the mail is in the destination once, whole.
  void RunAgainAndExpectDeliveredOnce() {
    parts.reset();
    dos.reset();
    machine.reset();
    machine = tree.Machine();
    dos = std::make_unique<Recorder>(*machine);
    parts = std::make_unique<MachineParts>(*dos);
    parts->console.OPENCONSOLE();
    fail::NoStepCheck none;
    Copy(none);
    EXPECT_FALSE(tree.Exists("c/SRC.MSG"));
    EXPECT_EQ(tree.Visible("d"), std::vector<std::string>{"DST.MSG"});
    EXPECT_TRUE(tree.Read("d/DST.MSG") == Pattern(kSize));
  }

  Drives tree;
  std::unique_ptr<dos::Dos> machine;
  std::unique_ptr<Recorder> dos;
  std::unique_ptr<MachineParts> parts;
};

class BlockCopy : public ::testing::Test {
 protected:
  Rig rig;
  fail::NoStepCheck check;
};

// A stop inside the copy carries the copy's mark, the line its report
// names, and the mark that stood before the copy is back once it is over.
void ExpectTheCopysMark(const std::optional<fail::Raised>& stop, uint16_t outer) {
  ASSERT_TRUE(stop) << "no stop";
  EXPECT_EQ(stop->mark, 283);
  EXPECT_EQ(fail::LastMark(), outer);
}

// One run copies file after file: every copy is its own source, byte for
// byte, whatever the files copied before it held and however long they
// were (longer or shorter, with or without a last part, empty).
TEST(BlockCopies, EachCopyIsItsOwnSourceAfterOthers) {
  const size_t sizes[] = {2 * kBlockSize + 500, 30,  kBlockSize,    0,
                          kBlockSize - 1,       700, 3 * kBlockSize};
  Drives tree;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    tree.Write("c/" + std::to_string(i) + ".MSG", Pattern(sizes[i], static_cast<uint32_t>(i + 7)));
  }
  const std::unique_ptr<dos::Dos> machine = tree.Machine();
  MachineParts parts(*machine);
  parts.console.OPENCONSOLE();
  fail::NoStepCheck none;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const std::string name = std::to_string(i) + ".MSG";
    FILECOPY(parts.files, parts.console, *machine, none, "C:\\" + name, "D:\\" + name);
    EXPECT_TRUE(tree.Read("d/" + name) == Pattern(sizes[i], static_cast<uint32_t>(i + 7)))
        << name << " of " << sizes[i] << " bytes";
    EXPECT_FALSE(tree.Exists("c/" + name)) << name;
  }
}

TEST_F(BlockCopy, BreakAtAnyStepLeavesTheSourceWholeAndNoCopy) {
  // How many checks a whole copy passes.
  int total = 0;
  {
    Rig whole;
    BreakAt never(-1);
    whole.Copy(never);
    total = never.count();
    EXPECT_TRUE(whole.tree.Read("d/DST.MSG") == Pattern(kSize));
    EXPECT_FALSE(whole.tree.Exists("c/SRC.MSG"));
  }
  ASSERT_GT(total, 10);

  for (int at = 1; at <= total; ++at) {
    SCOPED_TRACE("break at check " + std::to_string(at));
    Rig broken;
    BreakAt check(at);
    fail::PassMark(1);
    const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { broken.Copy(check); });
    ExpectTheCopysMark(stop, 1);
    if (stop) {
      EXPECT_EQ(stop->reason, fail::kBreakCode);
    }
    // Published means whole: before the commit there is no copy, after it
    // the whole copy stands beside the source.
    const bool published = std::find(broken.dos->log.begin(), broken.dos->log.end(), "commit") !=
                           broken.dos->log.end();
    if (published) {
      EXPECT_TRUE(broken.tree.Read("c/SRC.MSG") == Pattern(kSize));
      EXPECT_EQ(broken.tree.Visible("d"), std::vector<std::string>{"DST.MSG"});
      EXPECT_TRUE(broken.tree.Read("d/DST.MSG") == Pattern(kSize));
    } else {
      broken.ExpectSourceWholeAndNoCopy();
    }
    EXPECT_EQ(broken.parts->files.CloseAll(), 0);
    broken.RunAgainAndExpectDeliveredOnce();
  }
}

// A failing write, flush or date and time call after the destination was
// opened stops the copy with that call's own error; the copy is removed and
// the source stays whole for the next run (a copy whose date and time could
// not be carried over is not delivered either).
TEST_F(BlockCopy, AFailingStepStopsWithItsOwnErrorAndRemovesTheCopy) {
  struct Case {
    const char* step;
    void (*fail)(Recorder&);
    uint8_t error;
  };
  const Case cases[] = {
      {"the second write", [](Recorder& r) { r.fail_write = 2; }, fail::kDeviceFault},
      {"the flush", [](Recorder& r) { r.fail_commit = true; }, fail::kDeviceIOError},
      {"the date and time call", [](Recorder& r) { r.fail_time = true; },
       fail::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Rig failing;
    c.fail(*failing.dos);
    fail::PassMark(1);
    const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { failing.Copy(check); });
    ExpectTheCopysMark(stop, 1);
    if (stop) {
      EXPECT_EQ(stop->reason, fail::ErrorCode(c.error)) << fail::MessageText(stop->reason);
    }
    failing.ExpectSourceWholeAndNoCopy();
  }
}

TEST_F(BlockCopy, CopyIsMadeDurableBeforeTheSourceIsDeleted) {
  rig.Copy(check);
  ASSERT_GE(rig.dos->log.size(), 2u);
  EXPECT_EQ(rig.dos->log[rig.dos->log.size() - 2], "commit");
  EXPECT_EQ(rig.dos->log.back(), "remove C:\\SRC.MSG");
  EXPECT_TRUE(rig.tree.Read("d/DST.MSG") == Pattern(kSize));
}

// The delete of the source looks for further matches after the remove; when
// that search fails the source is gone already, so the copy must stay.
TEST_F(BlockCopy, DeleteBrokenOffAfterTheSourceWentKeepsTheCopy) {
  rig.dos->fail_find_next = true;
  EXPECT_RAISES(rig.Copy(check), fail::ErrorCode(fail::kDiskNotReady));
  EXPECT_FALSE(rig.tree.Exists("c/SRC.MSG"));
  EXPECT_TRUE(rig.tree.Read("d/DST.MSG") == Pattern(kSize));
}

// A source that grows or shrinks while it is copied (a writer still at it,
// a file cut short) is not delivered: another process has opened it for
// writing since it was opened for the copy, which the copy meets as
// "Permission denied" at its next step; the copy goes and the source stays
// as it now is.
TEST_F(BlockCopy, SourceThatChangesLengthDuringTheCopyStaysAndIsNotDelivered) {
  struct Change {
    const char* what;
    size_t new_size;
  };
  for (const Change& c : {Change{"grows", kSize + 20000}, Change{"shrinks", 5000}}) {
    SCOPED_TRACE(c.what);
    rig.tree.Write("c/SRC.MSG", Pattern(kSize));
    rig.dos->writes = 0;
    rig.dos->after_first_write = [&] { rig.tree.Write("c/SRC.MSG", Pattern(c.new_size)); };
    EXPECT_RAISES(rig.Copy(check), fail::ErrorCode(fail::kPermissionDenied));
    EXPECT_TRUE(rig.tree.Read("c/SRC.MSG") == Pattern(c.new_size));
    EXPECT_EQ(rig.tree.Count("d"), 0u);
    EXPECT_EQ(rig.parts->files.CloseAll(), 0);
  }
}

}  // namespace
}  // namespace tw_transfer_test
