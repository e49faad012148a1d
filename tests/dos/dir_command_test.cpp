// The listing command's parser: the tail of the DIR command and its file
// pattern completed, as tables.
#include "dos/dir_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TailCase {
  std::string tail;
  std::string filespec;
  std::string target;
  bool bare, by_date, redirect;
  // Says whether a message is expected, not which one; the result fields of such a row are not
  // compared.
  bool error;
};

TEST(DirCommand, ParseTable) {
  // Switches may stand before or after the pattern, run together, and have the colon of /O:D left
  // out; a trailing carriage return is dropped. The slashes in C:/SPOOL/IN belong to the pattern
  // and must not be read as switches. Another command, the switch /S and a second pattern are
  // errors.
  const TailCase cases[] = {
      {"/C DIR /B/O:D C:\\SPOOL\\IN\\0* > BROSKETT.DAT", "C:\\SPOOL\\IN\\0*", "BROSKETT.DAT", true,
       true, true, false},
      {"/c dir /b /o:d in\\* >list", "in\\*", "list", true, true, true, false},
      {"/C DIR/B/OD X\r", "X", "", true, true, false, false},
      {"/C DIR /B C:\\A\\0*/O:D>L.DAT", "C:\\A\\0*", "L.DAT", true, true, true, false},
      {"/C DIR /B/O:D C:/SPOOL/IN\\0* > B", "C:/SPOOL/IN\\0*", "B", true, true, true, false},
      {"/C DIR", "", "", false, false, false, false},
      {"/C DEL *.*", "", "", false, false, false, true},
      {"/C DIR /S *", "*", "", false, false, false, true},
      {"/C DIR A B", "A", "", false, false, false, true},
  };
  for (const TailCase& c : cases) {
    dos::DirCommand cmd = dos::ParseDirTail(c.tail);
    EXPECT_EQ(cmd.error.empty(), !c.error) << c.tail << ": " << cmd.error;
    if (c.error) continue;
    EXPECT_EQ(cmd.filespec, c.filespec) << c.tail;
    EXPECT_EQ(cmd.target, c.target) << c.tail;
    EXPECT_EQ(cmd.bare, c.bare) << c.tail;
    EXPECT_EQ(cmd.by_date, c.by_date) << c.tail;
    EXPECT_EQ(cmd.redirect, c.redirect) << c.tail;
  }
  dos::DirCommand app = dos::ParseDirTail("/C DIR >> LOG");
  // A double > sets append beside the target.
  EXPECT_TRUE(app.append);
  EXPECT_EQ(app.target, "LOG");
}

struct SpecCase {
  std::string name;
  bool ok;
  std::string directory;
  std::string pattern;
};

TEST(DirCommand, CompleteSpecTable) {
  // A relative name is joined to C: and WORK, and a pattern with no dot gets ".*", so in\* becomes
  // C:\WORK\IN with *.*. The step .. goes from WORK to the root but is refused at the root itself.
  // For drive D the directory WORK is not used, so d:abc lands in D:\.
  const SpecCase cases[] = {
      {"C:\\SPOOL\\IN\\0*", true, "C:\\SPOOL\\IN", "0*.*"},
      {"in\\*", true, "C:\\WORK\\IN", "*.*"},
      {"*.msg", true, "C:\\WORK", "*.MSG"},
      {"", true, "C:\\WORK", "*.*"},
      {"C:\\", true, "C:\\", "*.*"},
      {"C:\\\\0*", true, "C:\\",
       "0*.*"},  // a drive root joined to a name: the empty component is nothing
      {"..\\X*", true, "C:\\", "X*.*"},
      {"d:abc", true, "D:\\", "ABC.*"},
      {"C:\\..\\X", false, "", ""},
      {"C:\\A+B\\X", false, "", ""},
  };
  for (const SpecCase& c : cases) {
    dos::DirSpec filespec;
    EXPECT_EQ(dos::CompleteDirName(c.name, 'C', "WORK", true, true, filespec), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(filespec.directory, c.directory) << c.name;
    EXPECT_EQ(filespec.pattern, c.pattern) << c.name;
  }
  dos::DirSpec filespec;
  EXPECT_FALSE(dos::CompleteDirName("x*", 'C', "", false, true, filespec));  // no current directory
  // With the last flag false the name must stand for one file: a wildcard, as in b*.dat below, is
  // refused.
  EXPECT_TRUE(dos::CompleteDirName("broskett.dat", 'C', "WORK", true, false, filespec));
  EXPECT_EQ(filespec.directory + "\\" + filespec.pattern, "C:\\WORK\\BROSKETT.DAT");
  EXPECT_FALSE(dos::CompleteDirName("b*.dat", 'C', "WORK", true, false, filespec));
}

}  // namespace
