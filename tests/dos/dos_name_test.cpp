// DOS forms of names, wildcard matching, packed dates and the listing
// command's parser: pure functions, as tables.
#include <gtest/gtest.h>

#include <string>

#include "dos/dir_command.h"
#include "dos/dos_name.h"
#include "dos/dos_time.h"
#include "dos/dos_wildcard.h"

namespace {

struct FormCase {
  std::string in;
  bool ok;
  std::string out;
  bool wildcard;
};

TEST(DosName, FormComponentTable) {
  const FormCase cases[] = {
      {"0000012a.msg", true, "0000012A.MSG", false},
      {"alexander", true, "ALEXANDE.R", false},
      {"longfilename", true, "LONGFILE.NAM", false},
      {"a.text", true, "A.TEX", false},
      {"ABCDEFGH", true, "ABCDEFGH", false},
      {"abcdefghi.txt", false, "", false},  // the explicit dot is then the second
      {"a.b.c", false, "", false},
      {".profile", false, "", false},
      {".", false, "", false},
      {"..", false, "", false},
      {"", false, "", false},
      {"x+y.txt", false, "", false},
      {"a b.txt", true, "A B.TXT", false},
      {"\x82t\xe9.txt", true, "\x82T\xE9.TXT", false},
      {"tab\there", false, "", false},
      {"back\\slash", false, "", false},
      {"0*", true, "0*", true},
      {"a?.txt", true, "A?.TXT", true},
      {"abc.", true, "ABC.", false},
      {"ABCDEFGH.TXTX", true, "ABCDEFGH.TXT", false},
  };
  for (const FormCase& c : cases) {
    std::string out;
    bool wild = false;
    EXPECT_EQ(dos::FormComponent(c.in, out, &wild), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
      EXPECT_EQ(wild, c.wildcard) << c.in;
    }
  }
}

TEST(DosName, EveryRefusedByteRefuses) {
  for (unsigned char c : std::string("\"+,:;<=>[]|\x01\x1f")) {
    std::string out;
    EXPECT_FALSE(dos::FormComponent(std::string("A") + static_cast<char>(c), out, nullptr)) << int(c);
  }
  std::string out;
  EXPECT_FALSE(dos::HostNameForm("a*b", out));  // a host name with a wildcard is invisible
  EXPECT_TRUE(dos::HostNameForm("readme", out));
  EXPECT_EQ(out, "README");
}

struct MatchCase {
  std::string pattern;
  std::string name;
  bool match;
};

TEST(DosWildcard, MatchTable) {
  const MatchCase cases[] = {
      {"*.*", "ABC.TXT", true},      {"*.*", "ABC", true},          {"*", "ABC.TXT", true},
      {"*", "ABC", true},            {"0*", "0000012A.MSG", true},  {"0*", "10000000.MSG", false},
      {"0*.*", "0000012A.MSG", true}, {"**", "X.Y", true},          {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "A.TXT", true},     {"A?.TXT", "ABC.TXT", false},  {"A?.TXT", "AB.TX", false},
      {"ABC", "ABC", true},          {"ABC", "ABC.TXT", false},     {"ABC.*", "ABC", true},
      {"ABC.*", "ABC.TXT", true},    {"*.MSG", "X.MSG", true},      {"*.MSG", "X.TXT", false},
      {"A*B", "AXXB", true},  // * fills the rest of the name part: the B after it is ignored
      {"BROSKETT.DAT", "BROSKETT.DAT", true}, {"BROSKETT.DAT", "BROSKETT.DA", false},
      {"?", "", true},  // DOS matches ? against the blank padding
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos::MatchDosPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

TEST(DosTime, PackAndUnpack) {
  EXPECT_EQ(dos::PackTime(13, 45, 30), (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(dos::PackDate(2024, 2, 29), ((2024 - 1980) << 9) | (2 << 5) | 29);
  dos::Stamp s = dos::Unpack(dos::PackTime(23, 59, 59), dos::PackDate(2099, 12, 31));
  EXPECT_EQ(s.year, 2099);
  EXPECT_EQ(s.month, 12);
  EXPECT_EQ(s.day, 31);
  EXPECT_EQ(s.hour, 23);
  EXPECT_EQ(s.minute, 59);
  EXPECT_EQ(s.second, 58);  // two-second steps
  uint16_t t = 1, d = 1;
  dos::Pack({1975, 6, 1, 12, 0, 0}, t, d);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(d, dos::PackDate(1980, 1, 1));
}

struct TailCase {
  std::string tail;
  std::string filespec;
  std::string target;
  bool bare, by_date, redirect;
  bool error;
};

TEST(DirCommand, ParseTable) {
  const TailCase cases[] = {
      {"/C DIR /B/O:D C:\\SPOOL\\IN\\0* > BROSKETT.DAT", "C:\\SPOOL\\IN\\0*", "BROSKETT.DAT", true, true, true, false},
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
  const SpecCase cases[] = {
      {"C:\\SPOOL\\IN\\0*", true, "C:\\SPOOL\\IN", "0*.*"},
      {"in\\*", true, "C:\\WORK\\IN", "*.*"},
      {"*.msg", true, "C:\\WORK", "*.MSG"},
      {"", true, "C:\\WORK", "*.*"},
      {"C:\\", true, "C:\\", "*.*"},
      {"C:\\\\0*", true, "C:\\\\", "0*.*"},  // the empty component stays: it resolves nowhere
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
  EXPECT_TRUE(dos::CompleteDirName("broskett.dat", 'C', "WORK", true, false, filespec));
  EXPECT_EQ(filespec.directory + "\\" + filespec.pattern, "C:\\WORK\\BROSKETT.DAT");
  EXPECT_FALSE(dos::CompleteDirName("b*.dat", 'C', "WORK", true, false, filespec));
}

}  // namespace
