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

// A search's next made file: after the name it returned last, in the
// search's folder only, the first that the pattern takes.
TEST(NewFilesTest, ASearchsNextMadeFileComesAfterItsLastInItsFolder) {
  NewFiles made;
  made.Create(2, "B.MSG", "C:\\B.MSG", 0, 0);
  made.Create(1, "Z.MSG", "C:\\Z.MSG", 0, 0);
  made.Create(2, "A.TXT", "C:\\A.TXT", 0, 0);
  made.Create(3, "A.MSG", "C:\\A.MSG", 0, 0);
  const auto any = [](std::string_view) { return true; };
  const auto mail = [](std::string_view name) { return name.ends_with(".MSG"); };
  struct Case {
    uint64_t folder;
    std::string_view after;
    bool only_mail;
    const char* next;  // null: none
  };
  for (const Case c :
       {Case{2, "", false, "A.TXT"}, Case{2, "A.TXT", false, "B.MSG"},
        Case{2, "B.MSG", false, nullptr}, Case{2, "", true, "B.MSG"}, Case{2, "A", false, "A.TXT"},
        Case{1, "", false, "Z.MSG"}, Case{4, "", false, nullptr}}) {
    SCOPED_TRACE(testing::Message() << c.folder << " after '" << c.after << "'");
    const NewFile* next = c.only_mail ? made.NextInFolder(c.folder, c.after, mail)
                                      : made.NextInFolder(c.folder, c.after, any);
    if (c.next == nullptr) {
      EXPECT_EQ(next, nullptr);
    } else {
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->name, c.next);
      EXPECT_EQ(next->folder, c.folder);
    }
  }
}

// The file found last is found again without a search; once it leaves the
// unpublished files in any way, a look at its name finds what is there now.
TEST(NewFilesTest, ANameIsFoundAfreshOnceItsFileHasLeft) {
  struct Way {
    const char* name;
    void (*leave)(NewFiles&, NewFile&);
  };
  for (const Way way : {Way{"removed", [](NewFiles&m, NewFile&f) { m.Removed(f); }},
                        Way{"published", [](NewFiles&m, NewFile&f) { m.Published(f); }},
                        Way{"forgotten", [](NewFiles&m, NewFile&f) {
                              (void)m.Closed(f, 0);
                              m.Forget(f);
                            }}}) {
    SCOPED_TRACE(way.name);
    NewFiles made;
    NewFile& other = made.Create(1, "B.MSG", "C:\\B.MSG", 0, 0);
    NewFile& first = made.Create(1, "A.MSG", "C:\\A.MSG", 0, 0);
    EXPECT_EQ(made.Find(1, "A.MSG"), &first);
    EXPECT_EQ(made.Find(1, "A.MSG"), &first);
    way.leave(made, first);
    EXPECT_EQ(made.Find(1, "A.MSG"), nullptr);
    EXPECT_EQ(made.Find(1, "B.MSG"), &other);
    EXPECT_EQ(made.Find(2, "B.MSG"), nullptr);
    NewFile& again = made.Create(1, "A.MSG", "C:\\A.MSG", 0, 0);
    EXPECT_EQ(made.Find(1, "A.MSG"), &again);
    EXPECT_EQ(made.Find(1, "B.MSG"), &other);
  }
}

// A record made in the room of one forgotten is new in every field but the
// ones its creation gives.
TEST(NewFilesTest, ARecordMadeAgainKeepsNothingOfTheForgottenOne) {
  NewFiles made;
  NewFile& old = made.Create(1, "OLD.MSG", "C:\\OUT\\OLD.MSG", dos::kAttrReadOnly, 5);
  old.body = 9;
  old.named_body = true;
  old.time_set = true;
  old.time_ns = 77;
  old.lost_bytes = true;
  old.lost = dos::Status::Fail(5);
  old.lost_reason = "the medium is full";
  NewFiles::Opened(old);
  EXPECT_EQ(made.Closed(old, 0), Then::kKeep);
  EXPECT_EQ(made.Closed(old, 0), Then::kKeep);
  made.Forget(old);

  NewFile& file = made.Create(2, "N.MSG", "D:\\N.MSG", 0, 40);
  const NewFile fresh;
  EXPECT_EQ(file.folder, 2u);
  EXPECT_EQ(file.name, "N.MSG");
  EXPECT_EQ(file.path, "D:\\N.MSG");
  EXPECT_EQ(file.attribute, 0);
  EXPECT_EQ(file.created_ns, 40);
  EXPECT_EQ(file.handles, 1u);
  EXPECT_EQ(file.body, fresh.body);
  EXPECT_EQ(file.published, fresh.published);
  EXPECT_EQ(file.removed, fresh.removed);
  EXPECT_EQ(file.named_body, fresh.named_body);
  EXPECT_EQ(file.time_set, fresh.time_set);
  EXPECT_EQ(file.time_ns, fresh.time_ns);
  EXPECT_EQ(file.lost_bytes, fresh.lost_bytes);
  EXPECT_TRUE(file.lost.ok());
  EXPECT_EQ(file.lost_reason, fresh.lost_reason);
  EXPECT_EQ(made.Find(1, "OLD.MSG"), nullptr);
  EXPECT_EQ(made.Find(2, "N.MSG"), &file);
}

}  // namespace
