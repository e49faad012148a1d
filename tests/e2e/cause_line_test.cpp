// Every stop names its cause: beside the report, one line on standard error
// with what was being done, the DOS path, the host path and the host's
// reason; and after a run, the files it left alone since their names have
// no DOS form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/spool.h"

namespace e2e {
namespace {

// Modification time in whole seconds, fixed so that no case depends on when the test runs.
constexpr int64_t kBase = 1700000000;

// Each case starts from the same working tree with one mail, spoils one thing through arrange,
// runs the program and looks for the pieces of its line on standard error.
TEST(CauseLine, EachKindOfStopNamesItsFileAndCause) {
  struct Case {
    const char* name;
    // Called after the folders and the mail exist, so it can overwrite, resize or block what is
    // already there.
    std::function<void(Spool&)> arrange;
    std::vector<std::string> args;
    // The line is cut where the host path of the temporary tree begins, since that part differs
    // from run to run: "C:\MISSING (" is followed by "/c/MISSING)" with the tree's own path
    // between them.
    std::vector<std::string> said;  // pieces of the one line, in order
    // Handed to Run as the file size limit. Only FullDisk sets it: 20000 bytes against a mail of
    // 40000, so the copy fails partway, after its first block of 11766.
    long fsize_limit = -1;
  };
  const Case cases[] = {
      {"MissingSource",
       [](Spool&) {},
       {"C:\\MISSING", "C:\\OUT"},
       {"tarnwick: the source folder could not be listed: cannot list C:\\MISSING (", "/c/MISSING)",
        ": No such file or directory"}},
      {"UnmappedLetter",
       [](Spool&) {},
       {"C:\\IN", "Q:\\OUT"},
       {"tarnwick: cannot use drive Q: no host folder is mapped to it (TARNWICK_DRIVE_Q="}},
      {"ListFileCannotBeMade",
       [](Spool& s) { s.MakeDir("c/BROSKETT.DAT"); },
       {"C:\\IN", "C:\\OUT"},
       {"tarnwick: the source folder could not be listed: cannot create the list file ",
        "BROSKETT.DAT (", "/c/BROSKETT.DAT): Permission denied"}},
      {"ReadOnlySourceOnTheCopyPath",
       [](Spool& s) { tw_test::SetReadOnly(s.Path("c/in/0000012A.MSG"), true); },
       {"C:\\IN", "D:\\OUT"},
       {"tarnwick: cannot delete C:\\IN\\0000012A.MSG (",
        "/c/in/0000012A.MSG): the file is read-only, so it could not be deleted after its copy; "
        "nothing was copied"}},
      {"DestinationIsAFile",
       [](Spool& s) { s.Write("c/OUTFILE", "a file"); },
       {"C:\\IN", "C:\\OUTFILE"},
       {"tarnwick: cannot ", "C:\\OUTFILE\\0000012A.MSG (",
        "): a folder of the path is a file, not a folder"}},
      {"FileTooLargeForTheCopy",
       [](Spool& s) {
         // Growing the file with truncate sets its size without writing the bytes. 3000000000 is
         // over the 2147483647 limit yet still below 4 GiB (4294967296).
         ASSERT_EQ(::truncate(s.Path("c/in/0000012A.MSG").c_str(), 3'000'000'000), 0);
       },
       {"C:\\IN", "D:\\OUT"},
       {"tarnwick: C:\\IN\\0000012A.MSG is 3000000000 bytes, more than the 2147483647 the copy "
        "can take"}},
      {"FileOfFourGibibytesOrMore",  // no seek reaches its end
       [](Spool& s) {
         // Past 4294967296, so this size no longer fits in 32 bits, and the line must still give
         // it in full.
         ASSERT_EQ(::truncate(s.Path("c/in/0000012A.MSG").c_str(), 5'000'000'000), 0);
       },
       {"C:\\IN", "D:\\OUT"},
       {"tarnwick: C:\\IN\\0000012A.MSG is 5000000000 bytes, more than the 2147483647 the copy "
        "can take"}},
      {"FifthNameTaken",
       [](Spool& s) {
         s.Write("c/out/0000012A.MSG", "taken");
         // The digit replaces the first character of the name: 1000012A.MSG to 5000012A.MSG. With
         // the plain name taken as well, the line names the last one tried, 5000012A.MSG.
         for (char digit = '1'; digit <= '5'; ++digit) {
           s.Write(std::string("c/out/") + digit + "000012A.MSG", "taken");
         }
       },
       {"C:\\IN", "C:\\OUT"},
       {"tarnwick: cannot rename C:\\IN\\0000012A.MSG (", ") to C:\\OUT\\5000012A.MSG ("}},
      {"FullDisk",
       [](Spool& s) { s.Write("c/in/0000012A.MSG", Pattern(40000), kBase); },
       {"C:\\IN", "D:\\OUT"},
       {"tarnwick: cannot write to D:\\OUT\\0000012A.MSG (",
        "/d/out/0000012A.MSG): File too large"},
       20000},
  };
  for (const Case& c : cases) {
    Spool spool;
    spool.MakeDir("c/in");
    spool.MakeDir("c/out");
    spool.MakeDir("d/out");
    spool.Write("c/in/0000012A.MSG", "mail", kBase);
    c.arrange(spool);
    const Result r = spool.Run(c.args, "c", {}, c.fsize_limit);
    EXPECT_EQ(r.exit_status, 255) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(" in line "), std::string::npos) << c.name << ": the report stays";
    // The first line feed must be the last character. Empty output also passes here, as npos
    // equals 0 - 1 in size_t; the search for the pieces then fails.
    ASSERT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line\n" << r.err;
    size_t at = 0;
    for (const std::string& piece : c.said) {
      const size_t found = r.err.find(piece, at);
      EXPECT_NE(found, std::string::npos) << c.name << ": " << piece << "\n" << r.err;
      // The next search starts behind this piece, which enforces the order. After a missing piece
      // the position stays, so the later ones are still checked.
      if (found != std::string::npos) at = found + piece.size();
    }
  }
}

TEST(CauseLine, NamesWithoutADosFormAreToldAfterTheRun) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  // Listed in name order, because the expected text is built in this order and compared exactly.
  const std::vector<std::string> odd = {"a+b.txt", "longfilename.message", "two.dots.txt"};
  for (const std::string& name : odd) spool.Write("c/in/" + name, "x", kBase);
  // Must not be mentioned: the exact comparison of standard error below fails if this name is
  // told.
  spool.Write("c/in/.partial", "hidden by the host's own rule", kBase);
  const Result r = spool.Run({"C:\\IN", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  std::string expected;
  for (const std::string& name : odd) {
    expected +=
        "tarnwick: left alone, its name has no DOS form: " + spool.Path("c/in/" + name) + "\n";
  }
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(spool.List("c/out"), std::vector<std::string>{"0000012A.MSG"});
}

TEST(CauseLine, TwentyNamesAreToldThenACount) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  // Numbers 100 to 124 all have three digits, so name order is number order and the first line
  // told is number 100.
  for (int i = 0; i < 25; ++i)
    spool.Write("c/in/long-name-" + std::to_string(100 + i) + ".message", "x");
  const Result r = spool.Run({"C:\\IN", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  const std::vector<std::string> lines = Lines(r.err);
  // Twenty names and one closing line, which counts the other 25 - 20 = 5. The assertion also
  // guards the index 20 below.
  ASSERT_EQ(lines.size(), 21u) << r.err;
  EXPECT_EQ(lines[0], "tarnwick: left alone, its name has no DOS form: " +
                          spool.Path("c/in/long-name-100.message"));
  EXPECT_EQ(lines[20], "tarnwick: and 5 more files left alone whose names have no DOS form");
}

}  // namespace
}  // namespace e2e
