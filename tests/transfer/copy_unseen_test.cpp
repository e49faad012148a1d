// A copy that stops is never seen: whatever stops the block copy (any one
// machine call failing, a short write, a break before any step), a watcher
// on the destination folder never sees the copy's name hold a file that is
// not the whole source, neither while the copy runs nor when the machine
// ends as it ends with the process; the source stays whole until its copy
// is delivered. And the copy writes only into a file it made: a file put
// under the name by another process just before the copy's create, or just
// before its publish, makes the copy stop with "File already exists", that
// file (and the file a hard link there leads to) untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_wrapper.h"
#include "dos/testing/faulty_dos.h"
#include "e2e/folder_watch.h"
#include "fail/errors.h"
#include "support/fuse_folder.h"
#include "support/raised.h"
#include "transfer/block_copy.h"
#include "transfer/earlier_delivery.h"
#include "transfer/machine.h"

namespace tw_transfer_test {
namespace {

const std::string kBytes = std::string(2 * transfer::kBlockSize, 'x') + "the last part";

// Breaks the run at the k-th step, as the break key does.
class BreakAtStep final : public fail::StepCheck {
 public:
  explicit BreakAtStep(uint32_t k) : k_(k) {}
  bool fired() const { return fired_; }

 protected:
  void Check(uint16_t, fail::Where where) override {
    if (++steps_ == k_) {
      fired_ = true;
      fail::RaiseCode(fail::kBreakCode, where);
    }
  }

 private:
  uint32_t k_;
  uint32_t steps_ = 0;
  bool fired_ = false;
};

// What the watcher saw of the copy's name: every appearance must be the
// whole file, and nothing may be written to it once it is there.
void ExpectNeverSeenPartial(const e2e::FolderWatch& watch) {
  for (const auto& [name, seen] : watch.names()) {
    // A body of the machine's own: hidden, or nameless (the host shows one
    // as "#" and its inode).
    if (name.starts_with(".") || name.starts_with("#")) continue;
    EXPECT_EQ(name, "DST.MSG");
    // Gone again before the watcher could look (-1) is a part published and
    // deleted: seen all the same by a consumer quick enough.
    for (const int64_t size : seen.sizes_seen) {
      EXPECT_EQ(size, static_cast<int64_t>(kBytes.size())) << name << " appeared with that size";
    }
    EXPECT_LE(seen.appeared, 1) << name;
    EXPECT_EQ(seen.removed, 0) << name << " was published and taken back";
    EXPECT_EQ(seen.changed, 0) << name << " was written after it appeared";
  }
}

// After a stop: whole in the source, or delivered whole (and maybe still in
// the source, which the next run recognises); never a part, nothing lost.
void ExpectWholeSomewhere(const Drives& t) {
  const std::vector<std::string> out = t.List("d");
  for (const std::string& name : out) {
    if (name.starts_with(".")) continue;
    EXPECT_EQ(name, "DST.MSG");
    EXPECT_TRUE(t.Read("d/" + name) == kBytes) << "a part under " << name;
  }
  if (t.Exists("c/SRC.MSG")) {
    EXPECT_TRUE(t.Read("c/SRC.MSG") == kBytes);
  } else {
    EXPECT_TRUE(t.Exists("d/DST.MSG")) << "the file is lost";
  }
}

// One copy on `tree` (its folders emptied, the source written afresh) under
// a watcher, the machine made by `wrap` around the tree's machine; the tree
// is checked after the machine ended.
template <typename Wrap, typename Copy>
void WatchedCopy(Drives& tree, Wrap wrap, Copy copy) {
  for (const char* folder : {"c", "d"}) {
    for (const std::string& name : tree.List(folder)) {
      std::filesystem::remove_all(tree.Path(std::string(folder) + "/" + name));
    }
  }
  tree.Write("c/SRC.MSG", kBytes);
  e2e::FolderWatch watch(tree.Path("d"));
  watch.Start();
  {
    const std::unique_ptr<dos::Dos> machine = tree.Machine();
    auto wrapped = wrap(*machine);
    MachineParts m(*wrapped);
    m.console.OPENCONSOLE();
    (void)tw_test::RaisedBy([&] { copy(m, *wrapped); });
    (void)m.files.CloseAll();
  }
  watch.Stop();
  EXPECT_FALSE(watch.overflowed());
  ExpectNeverSeenPartial(watch);
  ExpectWholeSomewhere(tree);
}

void Copy(MachineParts& m, dos::Dos& dos, fail::StepCheck& step) {
  transfer::FILECOPY(m.files, m.console, dos, step, "C:\\SRC.MSG", "D:\\DST.MSG");
}

// Every call of the copy failing in turn: any call with a code or a
// critical error, a write that lets nothing or a part of the block through.
void SweepEveryCall(Drives& tree, uint32_t stride) {
  struct Sweep {
    const char* kind;
    const char* action;
  };
  const Sweep sweeps[] = {{"any", "code:5"},
                          {"any", "crit:02"},
                          {"any", "crit:0C"},
                          {"write", "short"},
                          {"write", "short:100"}};
  for (const Sweep& sweep : sweeps) {
    for (uint32_t k = 1; k < 1000; k += stride) {
      const std::string fault =
          std::string(sweep.kind) + "#" + std::to_string(k) + "=" + sweep.action;
      SCOPED_TRACE(fault);
      uint32_t fired = 0;
      WatchedCopy(
          tree,
          [&](dos::Dos& inner) {
            auto faulty = std::make_unique<dos::FaultyDos>(inner);
            EXPECT_TRUE(faulty->Configure(fault));
            return faulty;
          },
          [&](MachineParts& m, dos::FaultyDos& dos) {
            fail::NoStepCheck step;
            struct Count {
              dos::FaultyDos& dos;
              uint32_t& fired;
              ~Count() { fired = dos.faults_fired(); }
            } count{dos, fired};
            Copy(m, dos, step);
          });
      if (fired == 0) break;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CopyUnseen, EveryCallFailingInTurnNeverShowsAPart) {
  Drives tree;
  SweepEveryCall(tree, 1);
}

// The same where the destination has neither nameless files nor a
// no-replace rename (a FUSE folder): the copy's body waits under a hidden
// name and is published by a hard link.
TEST(CopyUnseen, EveryCallFailingInTurnNeverShowsAPartOnTheHiddenNameFallback) {
  tw_test::TempDrives beneath;
  Drives tree;
  const tw_test::FuseFolder fuse(beneath.MakeDir("under"), tree.Folder('D'));
  if (!fuse.mounted()) GTEST_SKIP() << "no FUSE folder: " << fuse.why_not();
  SweepEveryCall(tree, 2);
}

TEST(CopyUnseen, ABreakBeforeAnyStepNeverShowsAPart) {
  Drives tree;
  for (uint32_t k = 1; k < 1000; ++k) {
    SCOPED_TRACE("break at step " + std::to_string(k));
    bool fired = false;
    WatchedCopy(
        tree, [](dos::Dos& inner) { return std::make_unique<dos::DosWrapper>(inner); },
        [&](MachineParts& m, dos::DosWrapper& dos) {
          BreakAtStep step(k);
          try {
            Copy(m, dos, step);
          } catch (...) {
            fired = step.fired();
            throw;
          }
        });
    if (!fired) break;
    if (::testing::Test::HasFailure()) return;
  }
}

// Another process puts a file under the copy's name just before one call
// of the machine: an empty file, or a hard link to a file outside the
// destination.
class PlantBefore final : public dos::DosWrapper {
 public:
  enum class At : uint8_t { kCreate, kCommit };
  PlantBefore(dos::Dos& inner, At at, std::string name, std::string link_to)
      : DosWrapper(inner), at_(at), name_(std::move(name)), link_to_(std::move(link_to)) {}
  dos::Status create_new(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    if (at_ == At::kCreate) Plant();
    return DosWrapper::create_new(path, attribute, handle);
  }
  dos::Status commit(dos::Handle handle) override {
    if (at_ == At::kCommit) Plant();
    return DosWrapper::commit(handle);
  }
  dos::Status commit_copy(dos::Handle copy, dos::Handle source) override {
    if (at_ == At::kCommit) Plant();
    return DosWrapper::commit_copy(copy, source);
  }

 private:
  void Plant() {
    if (link_to_.empty()) {
      tw_test::WriteFile(name_, "");
    } else {
      ASSERT_EQ(::link(link_to_.c_str(), name_.c_str()), 0);
    }
  }
  At at_;
  std::string name_;
  std::string link_to_;
};

TEST(CopyUnseen, AFilePutUnderTheNameIsNeverWrittenInto) {
  struct Case {
    const char* what;
    PlantBefore::At at;
    bool link;
  };
  const Case cases[] = {{"an empty file before the create", PlantBefore::At::kCreate, false},
                        {"a hard link before the create", PlantBefore::At::kCreate, true},
                        {"an empty file before the publish", PlantBefore::At::kCommit, false},
                        {"a hard link before the publish", PlantBefore::At::kCommit, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drives tree;
    tree.Write("c/SRC.MSG", kBytes);
    tree.MakeDir("outside");
    tree.Write("outside/VICTIM", "");
    const std::string victim = tree.Path("outside/VICTIM");
    std::optional<fail::Raised> stop;
    {
      const std::unique_ptr<dos::Dos> machine = tree.Machine();
      PlantBefore planting(*machine, c.at, tree.Path("d/DST.MSG"), c.link ? victim : "");
      MachineParts m(planting);
      m.console.OPENCONSOLE();
      fail::NoStepCheck step;
      stop = tw_test::RaisedBy([&] { Copy(m, planting, step); });
      (void)m.files.CloseAll();
    }
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->reason, fail::ErrorCode(fail::kFileAlreadyExists));
    EXPECT_EQ(tree.Read("d/DST.MSG"), "");
    EXPECT_EQ(tw_test::ReadFile(victim), "");
    EXPECT_TRUE(tree.Read("c/SRC.MSG") == kBytes);
    std::vector<std::string> names;
    for (const std::string& name : tree.List("d")) {
      if (!name.starts_with(".")) names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"DST.MSG"});
  }
}

// The looks of a copy open for reading only and never make a file: a
// source gone since the listing is "File not found", and a taken name that
// another process took away meanwhile is no earlier delivery. Neither
// leaves an empty file behind, also once the machine has ended.
TEST(CopyUnseen, TheLooksOfACopyMakeNoFile) {
  Drives tree;
  {
    const std::unique_ptr<dos::Dos> machine = tree.Machine();
    MachineParts m(*machine);
    m.console.OPENCONSOLE();
    fail::NoStepCheck step;
    const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { Copy(m, *machine, step); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->reason, fail::ErrorCode(fail::kFileNotFound));

    tree.Write("c/SRC.MSG", kBytes);
    EXPECT_FALSE(transfer::IsEarlierDelivery(m.files, "C:\\SRC.MSG", "D:\\GONE.MSG"));
    EXPECT_EQ(m.files.NEXTFREE(), 1);
    (void)m.files.CloseAll();
  }
  EXPECT_EQ(tree.List("c"), std::vector<std::string>{"SRC.MSG"});
  EXPECT_EQ(tree.List("d"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tw_transfer_test
