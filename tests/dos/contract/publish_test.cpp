// The life of a file the machine makes: seen by the program from its create
// as if it stood there, unseen on the host until it is published whole, at
// the close of its last handle when it has content or at a commit, empty or
// not; a discard takes an unpublished one away under no name.
#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

using ContractPublish = Contract;

TEST_F(ContractPublish, AMadeFileIsSeenByTheProgramAndNotOnTheHostUntilItsClose) {
  const dos::Handle h = Made("C:\\MAIL.MSG", "part one");
  EXPECT_TRUE(Seen("c").empty());
  dos::FindArea area;
  ASSERT_TRUE(machine->find_first("C:\\MAIL.MSG", 0, area).ok());
  EXPECT_EQ(area.name, "MAIL.MSG");
  EXPECT_EQ(area.size, 8u);
  EXPECT_EQ(Found("C:\\*.*"), std::vector<std::string>{"MAIL.MSG"});
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"MAIL.MSG"});
  EXPECT_EQ(drives.Read("c/MAIL.MSG"), "part one");
}

TEST_F(ContractPublish, AnEmptyMadeFileNeverReachesTheHostButIsSeenUntilDeleted) {
  dos::Handle h = Made("C:\\PROBE.MSG", "");
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_TRUE(drives.List("c").empty());
  dos::FindArea area;
  ASSERT_TRUE(machine->find_first("C:\\PROBE.MSG", 0, area).ok());
  EXPECT_EQ(area.size, 0u);
  dos::Handle again = 1234;
  EXPECT_EQ(machine->create_new("C:\\PROBE.MSG", 0, again).code, dos::kFileExists);
  ASSERT_TRUE(machine->remove("C:\\PROBE.MSG").ok());
  EXPECT_EQ(machine->find_first("C:\\PROBE.MSG", 0, area).code, dos::kFileNotFound);
  EXPECT_TRUE(drives.List("c").empty());
}

TEST_F(ContractPublish, ACommitPublishesEmptyOrNot) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"D:\\EMPTY.MSG", ""}, {"D:\\FULL.MSG", "a mail"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dos::Handle h = Made(c.name, c.bytes);
    ASSERT_TRUE(machine->commit(h).ok());
    const std::string host = std::string(c.name).substr(3);
    // Under its name before the close (a host may keep others from reading
    // it while the handle is open).
    EXPECT_TRUE(drives.Exists("d/" + host));
    // Written on after the commit, it stays published under its name.
    size_t done = 0;
    ASSERT_TRUE(machine->write(h, "+", 1, done).ok());
    ASSERT_TRUE(machine->close(h).ok());
    EXPECT_EQ(drives.Read("d/" + host), c.bytes + "+");
  }
  EXPECT_EQ(drives.List("d"), (std::vector<std::string>{"EMPTY.MSG", "FULL.MSG"}));
}

TEST_F(ContractPublish, ADiscardTakesOnlyAnUnpublishedMadeFile) {
  // Unpublished: gone under no name, never published.
  dos::Handle h = Made("D:\\CUT.MSG", "half a mail");
  ASSERT_TRUE(machine->discard(h).ok());
  EXPECT_TRUE(drives.List("d").empty());
  EXPECT_EQ(machine->open("D:\\CUT.MSG", dos::kRead, h).code, dos::kFileNotFound);
  dos::FindArea area;
  EXPECT_EQ(machine->find_first("D:\\CUT.MSG", 0, area).code, dos::kFileNotFound);
  // Published by a commit: it stays.
  h = Made("D:\\WHOLE.MSG", "a mail");
  ASSERT_TRUE(machine->commit(h).ok());
  ASSERT_TRUE(machine->discard(h).ok());
  EXPECT_EQ(drives.Read("d/WHOLE.MSG"), "a mail");
  EXPECT_EQ(machine->discard(h).code, dos::kInvalidHandle);
  // A file the machine did not make: closed, as it was.
  drives.Write("d/theirs.msg", "theirs");
  h = Open("D:\\THEIRS.MSG", dos::kReadWrite);
  ASSERT_TRUE(machine->discard(h).ok());
  EXPECT_EQ(drives.Read("d/theirs.msg"), "theirs");
  EXPECT_EQ(drives.List("d"), (std::vector<std::string>{"WHOLE.MSG", "theirs.msg"}));
}

// A name another process takes while the machine's file is unpublished:
// nothing is ever replaced, at the close or at a commit.
TEST_F(ContractPublish, ANameTakenMeanwhileIsNeverReplaced) {
  struct Case {
    const char* what;
    bool commit;
    const char* folder;    // below d, each case its own
    const char* taken_as;  // the host name the other process gives it
  };
  const Case cases[] = {
      {"at the close", false, "A", "LATE.MSG"},
      {"at a commit", true, "B", "LATE.MSG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string("d/") + c.folder;
    drives.MakeDir(folder);
    const dos::Handle h = Made(std::string("D:\\") + c.folder + "\\LATE.MSG", "ours");
    drives.Write(folder + "/" + c.taken_as, "theirs");
    const dos::Status s = c.commit ? machine->commit(h) : machine->close(h);
    EXPECT_EQ(s.code, dos::kAccessDenied);
    EXPECT_EQ(machine->extended_error(), dos::kExtFileExists);
    if (c.commit) {
      machine->discard(h);
    }
    EXPECT_EQ(drives.Read(folder + "/" + c.taken_as), "theirs");
    EXPECT_EQ(drives.List(folder), std::vector<std::string>{c.taken_as});
  }
}

TEST_F(ContractPublish, ACopyCommittedWithItsSourceIsPublished) {
  drives.Write("c/src.msg", "the mail");
  const dos::Handle source = Open("C:\\SRC.MSG", dos::kRead);
  const dos::Handle copy = Made("D:\\SRC.MSG", "the mail");
  ASSERT_TRUE(machine->commit_copy(copy, source).ok());
  EXPECT_TRUE(drives.Exists("d/SRC.MSG"));
  ASSERT_TRUE(machine->close(copy).ok());
  EXPECT_EQ(drives.Read("d/SRC.MSG"), "the mail");
  ASSERT_TRUE(machine->close(source).ok());
  ASSERT_TRUE(machine->remove("C:\\SRC.MSG").ok());
  EXPECT_EQ(Seen("d"), std::vector<std::string>{"SRC.MSG"});
  EXPECT_TRUE(drives.List("c").empty());
}

}  // namespace
}  // namespace contract
