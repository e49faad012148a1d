// Host names on Windows seen in their DOS form: long names projected by the
// same rules as on POSIX, names without a form invisible (whatever 8.3
// alias the volume gives them), lookups without regard to case, new names
// in capitals, UTF-16 names through code page 437 both ways.
#include "dos/win/win_fixture.h"

#include <algorithm>
#include <vector>

namespace tw_test {
namespace {

// Puts host files in place through drives and looks at them through the machine by their DOS
// names, and the other way round for new files. Found gathers what a wildcard search yields, in
// the order it comes, with the FindArea carrying the search from find_first to each find_next; a
// search without a match gives an empty list. Reads through the fixture then show which host file
// a DOS name leads to.
std::vector<std::string> Found(dos::Dos& machine, const std::string& pattern) {
  std::vector<std::string> names;
  dos::FindArea area;
  if (!machine.find_first(pattern, 0, area).ok()) return names;
  do {
    names.push_back(area.name);
  } while (machine.find_next(area).ok());
  return names;
}

using WinNames = WinMachineTest;

TEST_F(WinNames, HostNamesAreSeenInTheirDosForm) {
  // A name without a dot is split after eight characters: longfilename gives LONGFILE and NAM, and
  // the last e is dropped.
  struct Case {
    std::string host;
    std::string dos;
  } cases[] = {
      {"0000012a.msg", "0000012A.MSG"},   {"alexander", "ALEXANDE.R"},
      {"longfilename", "LONGFILE.NAM"},   {"report.html", "REPORT.HTM"},
      {"caf\xC3\xA9.txt", "CAF\x82.TXT"},  // UTF-8 of the test: e with acute, 82h in 437
  };
  // Each file holds its own host name, so the reads at the end prove which file was opened.
  for (const Case& c : cases) drives.Write("c/" + c.host, c.host);
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.dos);
  // The search is compared with a sorted list, so it must yield names in byte order of their DOS
  // forms.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Found(*machine, "C:\\*.*"), expected);
  for (const Case& c : cases) EXPECT_EQ(ReadThrough("C:\\" + c.dos), c.host) << c.host;
}

TEST_F(WinNames, NamesWithoutADosFormAreInvisible) {
  for (const char* host : {".profile", "a.b.c", "x+y.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"}) {
    drives.Write(std::string("c/") + host, "hidden");
  }
  drives.Write("c/seen.txt", "seen");
  EXPECT_EQ(Found(*machine, "C:\\*.*"), std::vector<std::string>{"SEEN.TXT"});
  // Cutting a.b.c down to A.B must not reach it.
  EXPECT_EQ(ReadThrough("C:\\A.B"), "<no open>");
}

TEST_F(WinNames, TheVolumesShortAliasesFindNothing) {
  drives.Write("c/longfilename", "long");
  // With a dot the long base is not split, so this name has no form, unlike the one above.
  drives.Write("c/longfilename.txt", "no form");
  EXPECT_EQ(ReadThrough("C:\\LONGFILE.NAM"), "long");
  dos::Handle h = 0;
  EXPECT_EQ(machine->open("C:\\LONGFI~1", dos::kRead, h).code, dos::kFileNotFound);
  EXPECT_EQ(machine->open("C:\\LONGFI~1.TXT", dos::kRead, h).code, dos::kFileNotFound);
}

TEST_F(WinNames, LookupsIgnoreCaseAndNewNamesAreCapitals) {
  drives.Write("c/MiXeD.TxT", "mixed");
  EXPECT_EQ(ReadThrough("C:\\MIXED.TXT"), "mixed");
  ASSERT_TRUE(WriteThrough("C:\\NEW.TXT", "new").ok());
  ASSERT_TRUE(WriteThrough("C:\\\x81"
                           "BER.TXT",
                           "uber")
                  .ok());
  // Code 81h is a small u with umlaut and is stored as such, in UTF-8 as C3 BC.
  EXPECT_EQ(drives.List("c"), (std::vector<std::string>{"MiXeD.TxT", "NEW.TXT",
                                                        "\xC3\xBC"
                                                        "BER.TXT"}));
}

TEST_F(WinNames, FoldersResolveThroughTheirDosForms) {
  drives.MakeDir("c/Spool Folder/incoming");
  drives.Write("c/Spool Folder/incoming/mail.msg", "mail");
  // The space counts: "Spool Fo" makes the eight, "lde" the three.
  EXPECT_EQ(ReadThrough("C:\\SPOOL FO.LDE\\INCOMING\\MAIL.MSG"), "mail");
  dos::Handle h = 0;
  EXPECT_EQ(machine->open("C:\\NOWHERE\\MAIL.MSG", dos::kRead, h).code, dos::kPathNotFound);
}

TEST_F(WinNames, TheCurrentDirectoryIsTheProcesssOwnInDosForm) {
  drives.MakeDir("c/Work Area/sub");
  auto inside = MakeWinDos(drives.Setup(drives.Path("c/Work Area/sub")));
  std::string dir;
  ASSERT_TRUE(inside->current_directory(0, dir).ok());
  EXPECT_EQ(dir, "WORK ARE.A\\SUB");
  // Drives count from 0 for A:, so C: is 2.
  EXPECT_EQ(inside->current_drive(), 'C' - 'A');
}

}  // namespace
}  // namespace tw_test
