// Delivered whole and exactly once, with someone else in the destination:
// a watcher sees every mail name appear once, at its final size, and never
// deleted or written again (no empty or partial file under a mail name at
// any moment); a consumer that takes every file the moment it appears
// receives every mail whole. On the rename path, on the copy path, and on
// the copy path into a FUSE folder, where the machine publishes by its
// fallback (a hidden name, then a link).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "e2e/folder_watch.h"
#include "e2e/spool.h"
#include "support/fuse_folder.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;
constexpr size_t kBlock = 11766;
constexpr int kMails = 300;

struct Mail {
  std::string name;
  std::string bytes;
};

// Mixed sizes: empty, small, around a block, several blocks.
std::vector<Mail> Mails() {
  const size_t sizes[] = {0,          1,  100, 2048, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 5,
                          5 * kBlock, 700};
  std::vector<Mail> mails;
  for (int i = 0; i < kMails; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.MSG", 0x100 + i);
    mails.push_back({name, Pattern(sizes[static_cast<size_t>(i) % std::size(sizes)],
                                   static_cast<uint32_t>(i + 1))});
  }
  return mails;
}

struct Way {
  const char* name;
  bool copy;  // to another drive (the block copy), else a rename
  bool fuse;  // the destination drive a FUSE folder
};

class DeliveryTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    spool_.MakeDir("c/in");
    if (GetParam().fuse) {
      spool_.MakeDir("under");
      fuse_ = std::make_unique<tw_test::FuseFolder>(spool_.Path("under"), spool_.Folder('D'));
      if (!fuse_->mounted()) GTEST_SKIP() << "no FUSE folder: " << fuse_->why_not();
    }
    spool_.MakeDir(out_rel());
    spool_.MakeDir(taken_rel());
    int i = 0;
    for (const Mail& m : mails_) spool_.Write("c/in/" + m.name, m.bytes, kBase + i++);
  }
  void TearDown() override {
    watch_.reset();
    fuse_.reset();
  }
  std::string out_rel() const { return GetParam().copy ? "d/out" : "c/out"; }
  std::string taken_rel() const { return GetParam().copy ? "d/taken" : "c/taken"; }
  Result Run() const {
    return spool_.Run({"C:\\IN", GetParam().copy ? "D:\\OUT" : "C:\\OUT", "0"});
  }
  // No hidden body of the machine's is left in a folder it wrote.
  void ExpectNoHiddenLeft() const {
    for (const char* folder : {"c", "c/in", "d"}) {
      for (const std::string& name : spool_.List(folder)) {
        EXPECT_FALSE(name.starts_with(".tarnwick-")) << folder << "/" << name;
      }
    }
    for (const std::string& name : spool_.List(out_rel())) {
      EXPECT_FALSE(name.starts_with(".tarnwick-")) << out_rel() << "/" << name;
    }
  }

  Spool spool_;
  std::unique_ptr<tw_test::FuseFolder> fuse_;
  std::unique_ptr<FolderWatch> watch_;
  const std::vector<Mail> mails_ = Mails();
};

TEST_P(DeliveryTest, AWatcherSeesEveryMailAppearOnceWholeAndNeverChanged) {
  watch_ = std::make_unique<FolderWatch>(spool_.Path(out_rel()));
  watch_->Start();
  const Result r = Run();
  watch_->Stop();
  ASSERT_EQ(r.exit_status, 0) << r.out;
  ASSERT_FALSE(watch_->overflowed());
  const auto& names = watch_->names();
  for (const Mail& m : mails_) {
    SCOPED_TRACE(m.name + " of " + std::to_string(m.bytes.size()) + " bytes");
    auto it = names.find(m.name);
    ASSERT_NE(it, names.end()) << "never appeared";
    const FolderWatch::Name& seen = it->second;
    EXPECT_EQ(seen.appeared, 1);
    EXPECT_EQ(seen.removed, 0);
    EXPECT_EQ(seen.changed, 0);
    EXPECT_EQ(seen.sizes_seen, std::vector<int64_t>{static_cast<int64_t>(m.bytes.size())});
    EXPECT_TRUE(SameBytes(spool_.Read(out_rel() + "/" + m.name), m.bytes));
    EXPECT_FALSE(spool_.Exists("c/in/" + m.name));
  }
  // Nothing else ever appeared under a visible name. A copy's body has a
  // hidden name beside its pending record, published by a rename; on the
  // rename path one hidden name comes and goes: the folder's one test of
  // the publish, before the first file (besides the hold file of the run).
  size_t hidden = 0;
  for (const auto& [name, seen] : names) {
    if (name.starts_with(".tarnwick-") && name != ".tarnwick-hold") ++hidden;
    if (name.starts_with(".") || name.starts_with("#")) continue;
    EXPECT_TRUE(name.ends_with(".MSG") && name.size() == 12) << name;
  }
  if (GetParam().copy) {
    EXPECT_GT(hidden, 1u);
  } else {
    EXPECT_LE(hidden, 1u);
  }
  EXPECT_EQ(spool_.List(out_rel()).size(), mails_.size());
  ExpectNoHiddenLeft();
}

TEST_P(DeliveryTest, AConsumerTakingEveryFileAsItAppearsReceivesEveryMailWhole) {
  watch_ = std::make_unique<FolderWatch>(spool_.Path(out_rel()), FolderWatch::Consume::kTake,
                                         spool_.Path(taken_rel()));
  watch_->Start();
  const Result r = Run();
  watch_->Stop();
  ASSERT_EQ(r.exit_status, 0) << r.out;
  ASSERT_FALSE(watch_->overflowed());
  const auto& received = watch_->received();
  for (const Mail& m : mails_) {
    SCOPED_TRACE(m.name + " of " + std::to_string(m.bytes.size()) + " bytes");
    auto it = received.find(m.name);
    ASSERT_NE(it, received.end()) << "never received";
    ASSERT_EQ(it->second.size(), 1u) << "received more than once";
    EXPECT_TRUE(SameBytes(it->second.front(), m.bytes));
    EXPECT_FALSE(spool_.Exists("c/in/" + m.name));
  }
  EXPECT_EQ(received.size(), mails_.size());
  EXPECT_TRUE(spool_.List(out_rel()).empty());
  ExpectNoHiddenLeft();
}

INSTANTIATE_TEST_SUITE_P(Ways, DeliveryTest,
                         ::testing::Values(Way{"Rename", false, false}, Way{"Copy", true, false},
                                           Way{"CopyIntoFuse", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
