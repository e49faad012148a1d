// The record of the files a machine made and holds back: when one is to be
// published, kept or forgotten, and what a folder's lookups see of them.
#include "dos/new_files.h"

#include <gtest/gtest.h>

namespace {

using dos::NewFile;
using dos::NewFiles;
using Then = dos::NewFiles::Then;

TEST(NewFilesTest, PublishedWhenTheLastHandleClosesWithContentAndKeptWhileEmpty) {
  NewFiles made;
  NewFile& file = made.Create(7, "A.MSG", "D:\\OUT\\A.MSG", 0, 100);
  EXPECT_EQ(made.Find(7, "A.MSG"), &file);
  EXPECT_EQ(made.Find(8, "A.MSG"), nullptr);
  NewFiles::Opened(file);
  EXPECT_EQ(made.Closed(file, 10), Then::kKeep);  // a second handle is still open
  EXPECT_EQ(made.Closed(file, 0), Then::kKeep);   // empty: held back, still seen
  EXPECT_EQ(made.Find(7, "A.MSG"), &file);
  NewFiles::Opened(file);
  EXPECT_EQ(made.Closed(file, 3), Then::kPublish);
  made.Published(file);
  EXPECT_EQ(made.Find(7, "A.MSG"), nullptr);  // it stands on the host now
  EXPECT_TRUE(made.empty());
}

TEST(NewFilesTest, ACommitPublishesAnEmptyFileAndADeleteForgetsOneWithNoHandle) {
  NewFiles made;
  NewFile& empty = made.Create(1, "E.MSG", "C:\\E.MSG", 0, 0);
  EXPECT_EQ(NewFiles::Committed(empty), Then::kPublish);
  made.Published(empty);
  EXPECT_EQ(NewFiles::Committed(empty), Then::kKeep);
  EXPECT_EQ(made.Closed(empty, 0), Then::kForget);

  NewFile& probe = made.Create(1, "P.MSG", "C:\\P.MSG", 0, 0);
  EXPECT_EQ(made.Closed(probe, 0), Then::kKeep);
  EXPECT_EQ(made.Removed(probe), Then::kForget);
  made.Forget(probe);
  EXPECT_EQ(made.Find(1, "P.MSG"), nullptr);
}

TEST(NewFilesTest, ADeleteWhileAHandleIsOpenTakesTheNameAndTheBytesGoWithTheHandle) {
  NewFiles made;
  NewFile& file = made.Create(1, "X.MSG", "C:\\X.MSG", 0, 0);
  EXPECT_EQ(made.Removed(file), Then::kKeep);
  EXPECT_EQ(made.Find(1, "X.MSG"), nullptr);
  EXPECT_TRUE(made.Unpublished().empty());
  EXPECT_EQ(made.Closed(file, 5), Then::kForget);  // never published
}

// A close whose outcome does not turn on the size is told so, so that the
// host is not asked for it: every state, closed with no byte and with some.
TEST(NewFilesTest, OnlyACloseThatTurnsOnTheSizeAsksForIt) {
  struct Case {
    uint32_t handles;
    bool removed;
    bool published;
  };
  for (const Case c : {Case{1, false, false}, Case{2, false, false}, Case{0, false, false},
                       Case{1, true, false}, Case{1, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.handles << c.removed << c.published);
    Then outcome[2];
    bool decides = false;
    for (const uint64_t size : {0u, 7u}) {
      NewFiles made;
      NewFile& file = made.Create(1, "S.MSG", "C:\\S.MSG", 0, 0);
      for (uint32_t i = 0; i < c.handles; ++i) NewFiles::Opened(file);
      if (c.removed) made.Removed(file);
      if (c.published) made.Published(file);
      decides = NewFiles::SizeDecides(file);
      outcome[size != 0] = made.Closed(file, size);
    }
    EXPECT_EQ(decides, outcome[0] != outcome[1]);
  }
}

TEST(NewFilesTest, AFolderListsItsOwnInNameOrder) {
  NewFiles made;
  made.Create(2, "B.MSG", "C:\\B.MSG", 0, 0);
  made.Create(1, "Z.MSG", "C:\\Z.MSG", 0, 0);
  made.Create(2, "A.MSG", "C:\\A.MSG", 0, 0);
  const std::vector<NewFile*> two = made.InFolder(2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]->name, "A.MSG");
  EXPECT_EQ(two[1]->name, "B.MSG");
  EXPECT_EQ(made.InFolder(3).size(), 0u);
  EXPECT_EQ(made.Unpublished().size(), 3u);
}

}  // namespace
