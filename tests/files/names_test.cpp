// Files by name: rename with its code table, delete with wildcards.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

// The lower-case relative name reaches SPOOL/A.MSG, so the old name is completed against C:\SPOOL
// before the rename. The new name lies in another directory of the same drive, which makes the
// rename a move with the bytes unchanged.
TEST_F(FilesTest, RenameMovesAFile) {
  Put("SPOOL/A.MSG", "mail");
  fs::create_directory(Host("OUT"));
  files_->RENAMEFILE("a.msg", "C:\\OUT\\B.MSG");
  EXPECT_FALSE(Exists("SPOOL/A.MSG"));
  EXPECT_EQ(Get("OUT/B.MSG"), "mail");
}

TEST_F(FilesTest, RenameRefusals) {
  Put("SPOOL/A.MSG", "a");
  Put("SPOOL/B.MSG", "b");
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "B.MSG"), E(58));
  EXPECT_RAISES(files_->RENAMEFILE("NONE.MSG", "C.MSG"), E(53));
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "NODIR\\C.MSG"), E(76));
  // Another drive gives 74 even though the old file is there; a wildcard in either name gives 64.
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "D:\\C.MSG"), E(74));
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "*.MSG"), E(64));
  EXPECT_RAISES(files_->RENAMEFILE("?.MSG", "C.MSG"), E(64));
  EXPECT_EQ(Get("SPOOL/A.MSG"), "a");
  EXPECT_EQ(Get("SPOOL/B.MSG"), "b");
  // A system refusal with this code has no error of its own here and comes out as 5.
  Fail("rename", dos::Status::Fail(dos::kInvalidFunction));
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "C.MSG"), E(5));
}

// Each pair has something wrong on both sides or an open file, so the error tells which test came
// first. "Q:X" onto "*.X" gives 64 from the new name, not 68 from the old one. "*.X" onto the open
// A.MSG gives 55, so even the open test of the new name precedes completing the old one.
TEST_F(FilesTest, RenameTestsTheNewNameFirst) {
  Put("SPOOL/A.MSG", "a");
  files_->OPENBINARY("A.MSG", 1);
  EXPECT_RAISES(files_->RENAMEFILE("Q:X", "*.X"), E(64));
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "Q:X"), E(68));
  EXPECT_RAISES(files_->RENAMEFILE("*.X", "A.MSG"), E(55));
  EXPECT_RAISES(files_->RENAMEFILE("A.MSG", "B.MSG"), E(55));
  EXPECT_EQ(log_->Count("rename"), 0);
}

TEST_F(FilesTest, DeleteWithWildcards) {
  for (const char* n : {"SPOOL/0001.MSG", "SPOOL/0002.MSG", "SPOOL/0003.TXT", "SPOOL/1001.MSG"}) {
    Put(n, "x");
  }
  fs::create_directory(Host("SPOOL/0004.MSG"));  // a directory: never deleted
  files_->DELETEFILE("000?.MSG");
  EXPECT_FALSE(Exists("SPOOL/0001.MSG"));
  EXPECT_FALSE(Exists("SPOOL/0002.MSG"));
  EXPECT_TRUE(Exists("SPOOL/0003.TXT"));
  EXPECT_TRUE(Exists("SPOOL/1001.MSG"));
  EXPECT_TRUE(Exists("SPOOL/0004.MSG"));
  // Only the directory 0004.MSG still fits the pattern, and it does not count as a match.
  EXPECT_RAISES(files_->DELETEFILE("000?.MSG"), E(53));
  files_->DELETEFILE("c:\\spool\\*.*");
  EXPECT_EQ(Entries("SPOOL"), 1u);
}

TEST_F(FilesTest, DeleteRefusals) {
  EXPECT_RAISES(files_->DELETEFILE("NONE.MSG"), E(53));
  EXPECT_RAISES(files_->DELETEFILE("NODIR\\A.MSG"), E(53));
  EXPECT_RAISES(files_->DELETEFILE("Q:A.MSG"), E(68));
  EXPECT_RAISES(files_->DELETEFILE("A+.MSG"), E(64));
  Put("SPOOL/A.MSG", "a");
  Put("SPOOL/B.MSG", "b");
  Put("SPOOL/C.MSG", "c");
  // The same call fails by the system's reply: 5 becomes 75, 2 becomes 53, and the file stays.
  Fail("remove", dos::Status::Fail(5), 5);
  EXPECT_RAISES(files_->DELETEFILE("A.MSG"), E(75));
  Fail("remove", dos::Status::Fail(2), 2);
  EXPECT_RAISES(files_->DELETEFILE("A.MSG"), E(53));
  EXPECT_TRUE(Exists("SPOOL/A.MSG"));
  // A match that is open stops the delete; matches before it stay deleted.
  files_->OPENLINES("B.MSG", 2);
  EXPECT_RAISES(files_->DELETEFILE("*.MSG"), E(55));
  EXPECT_TRUE(Exists("SPOOL/B.MSG"));
  files_->CLOSEFILES({2});
  files_->DELETEFILE("*.MSG");
  EXPECT_EQ(Entries("SPOOL"), 0u);
}

}  // namespace
}  // namespace tw_files_test
