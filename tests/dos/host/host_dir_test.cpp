// The built-in command interpreter's listing, and host programs run by exec.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dos/host/host_dos.h"
#include "host_fixture.h"

namespace {

using dos::Status;
using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

// Runs DIR through exec on one folder of host files and checks the text it redirects. Put fills
// C:\SPOOL\IN with files of chosen ages, and List runs the command and returns the list file. The
// machine works in C:\WORK, so the list file stays out of the folder being listed.
class HostDir : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    in_ = drives_.MakeDir("c/spool/in");
    work_ = drives_.MakeDir("c/work");
    dos_ = MakeHostDos(drives_, work_);
  }
  // Puts a file with a given age (seconds, nanoseconds).
  void Put(const std::string& name, int64_t sec, long nsec = 0) {
    // The content is the file's own name. The time is set after the write, since writing stamps
    // the file with the present time.
    tw_test::WriteFile(in_ + "/" + name, name);
    tw_test::SetMTime(in_ + "/" + name, {sec, nsec});
  }
  std::string List(const std::string& filespec) {
    Status s = dos_->exec("C:\\COMMAND.COM", "/C DIR /B/O:D " + filespec + " > BROSKETT.DAT");
    EXPECT_TRUE(s.ok());
    return tw_test::ReadFile(work_ + "/BROSKETT.DAT");
  }

  TempDrives drives_;
  std::string c_, in_, work_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

// The first three files share second 1000, so only the nanoseconds order them: b at 100, c at 500,
// a at 900. 10000000.msg is the oldest of all but does not fit 0*, so it must be absent.
TEST_F(HostDir, OldestFirstWithNanosecondsAndTiesInNameOrder) {
  Put("0000000c.msg", 1000, 500);
  Put("0000000a.msg", 1000, 900);
  Put("0000000b.msg", 1000, 100);
  Put("00000002.msg", 2000);
  Put("00000001.msg", 2000);  // equal dates: name order
  Put("10000000.msg", 10);
  EXPECT_EQ(List("C:\\SPOOL\\IN\\0*"),
            "0000000B.MSG\r\n0000000C.MSG\r\n0000000A.MSG\r\n00000001.MSG\r\n00000002.MSG\r\n");
}

TEST_F(HostDir, FilePatternsAsDosTakesThem) {
  // The ages run against the name order, so AB.TXT ahead of A.TXT shows sorting by date. A?.TXT
  // takes both of these, as a closing ? may stand for no character, but not ABC.TXT.
  Put("ab.txt", 1);
  Put("a.txt", 2);
  Put("abc.txt", 3);
  Put("noext", 4);
  Put("b.msg", 5);
  struct Case {
    std::string filespec;
    std::string out;
  };
  const Case cases[] = {
      {"C:\\SPOOL\\IN\\*", "AB.TXT\r\nA.TXT\r\nABC.TXT\r\nNOEXT\r\nB.MSG\r\n"},
      {"C:\\SPOOL\\IN\\**", "AB.TXT\r\nA.TXT\r\nABC.TXT\r\nNOEXT\r\nB.MSG\r\n"},
      {"C:\\SPOOL\\IN\\*.*", "AB.TXT\r\nA.TXT\r\nABC.TXT\r\nNOEXT\r\nB.MSG\r\n"},
      {"C:\\SPOOL\\IN\\A?.TXT", "AB.TXT\r\nA.TXT\r\n"},
      {"C:\\SPOOL\\IN\\*.MSG", "B.MSG\r\n"},
      {"C:\\SPOOL\\IN\\NOEXT", "NOEXT\r\n"},
      {"c:\\spool\\in\\a*", "AB.TXT\r\nA.TXT\r\nABC.TXT\r\n"},
      {"..\\SPOOL\\IN\\B*", "B.MSG\r\n"},
      {"C:\\SPOOL\\IN\\Z*", ""},  // nothing matches: an empty list
      {"C:\\SPOOL\\IN", "AB.TXT\r\nA.TXT\r\nABC.TXT\r\nNOEXT\r\nB.MSG\r\n"},  // a folder
      {"C:\\SPOOL\\NONE\\*", "File not found\r\n"},                           // a missing folder
      {"C:\\SPOOL\\\\IN\\*",
       "AB.TXT\r\nA.TXT\r\nABC.TXT\r\nNOEXT\r\nB.MSG\r\n"},  // "\\\\": nothing between
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.filespec), c.out) << c.filespec;
}

TEST_F(HostDir, OnlyOrdinaryFilesWithDosNames) {
  Put("plain.txt", 1);
  Put(".hidden", 2);
  Put("two.dots.txt", 3);
  drives_.MakeDir("c/spool/in/sub");
  ASSERT_EQ(::symlink("plain.txt", (in_ + "/link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo((in_ + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(List("C:\\SPOOL\\IN\\*"), "PLAIN.TXT\r\n");
}

TEST_F(HostDir, ListFileInTheListedFolderListsItselfLast) {
  auto dos = MakeHostDos(drives_, in_);
  Put("0000000a.msg", 5);
  // Dated 1, the stale file would come before the message dated 5. The expected list has it last,
  // so its old date must not count once the redirection has taken it over.
  tw_test::WriteFile(in_ + "/BROSKETT.DAT", "stale content that must go\r\n");
  tw_test::SetMTime(in_ + "/BROSKETT.DAT", {1, 0});
  ASSERT_TRUE(dos->exec("\\COMMAND.COM", "/C DIR /B/O:D C:\\SPOOL\\IN\\* > BROSKETT.DAT").ok());
  EXPECT_EQ(tw_test::ReadFile(in_ + "/BROSKETT.DAT"), "0000000A.MSG\r\nBROSKETT.DAT\r\n");
}

TEST_F(HostDir, RedirectionTargetIsCreatedInCapitalsInTheWorkingDirectory) {
  Put("x.msg", 1);
  // No DOS folder exists on this drive: the file name alone, in either letter case, picks the
  // built-in interpreter.
  ASSERT_TRUE(dos_->exec("C:\\DOS\\command.com", "/C DIR /B/O:D C:\\SPOOL\\IN\\* > list.dat").ok());
  EXPECT_EQ(tw_test::List(work_), std::vector<std::string>{"LIST.DAT"});
  EXPECT_EQ(tw_test::ReadFile(work_ + "/LIST.DAT"), "X.MSG\r\n");
}

TEST_F(HostDir, HostProgramsRunWithSlashCAndTheText) {
  std::string script = c_ + "/bin/shell.sh";
  drives_.MakeDir("c/bin");
  // The script writes its first two arguments with a bar between them, which shows that everything
  // after /C arrives as one argument, with the > left uninterpreted. Its out.txt turns up in the
  // machine's working directory.
  tw_test::WriteFile(script, "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > out.txt\n");
  ::chmod(script.c_str(), 0755);
  ASSERT_TRUE(dos_->exec("C:\\BIN\\SHELL.SH", "/C DIR /B X > Y").ok());
  EXPECT_EQ(tw_test::ReadFile(work_ + "/out.txt"), "/C|DIR /B X > Y");

  tw_test::WriteFile(c_ + "/bin/plain.txt", "not a program");
  EXPECT_EQ(dos_->exec("C:\\BIN\\PLAIN.TXT", "/C DIR").code, dos::kAccessDenied);
  EXPECT_EQ(dos_->exec("C:\\BIN\\NONE.EXE", "/C DIR").code, dos::kFileNotFound);
  EXPECT_EQ(dos_->exec("C:\\NODIR\\NONE.EXE", "/C DIR").code, dos::kPathNotFound);
}

}  // namespace
