// Runs that stop: on a failing step (error text, exit status 255, nothing
// lost), and the refusals before the start screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/spool.h"
#include "run/refusal.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;

class StopOnBothPaths : public ::testing::TestWithParam<bool> {
 protected:
  bool copy() const { return GetParam(); }
  std::string out_dos() const { return copy() ? "D:\\OUT" : "C:\\OUT"; }
  std::string out_host() const { return copy() ? "d/out" : "c/out"; }
};

TEST_P(StopOnBothPaths, MissingDestinationDirectoryIsPathNotFound) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({"C:\\IN", out_dos()});
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_NE(r.out.find("Path not found"), std::string::npos) << r.out;
  EXPECT_EQ(spool.Read("c/in/0000012A.MSG"), "mail");
  EXPECT_FALSE(spool.Exists(out_host()));
}

// With the source as the current directory, a prefix that matches the list
// file's name would list the list file too, hand the log to the destination
// as mail and stop at the list file with "File already open": the run is
// refused before it starts, on either path, and nothing is moved or logged.
// (The built-in listing still lists its own output file: a test of the
// machine shows it.)
TEST_P(StopOnBothPaths, ListFileThatWouldListItselfIsRefused) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir(out_host());
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({"C:\\IN", out_dos(), "*", "YES"}, "c/in");
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{run::RefusalText(run::Refusal::kOwnFiles)});
  EXPECT_EQ(spool.List("c/in"), std::vector<std::string>{"0000012A.MSG"});
  EXPECT_TRUE(spool.List(out_host()).empty());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, StopOnBothPaths, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Copy" : "Rename"; });

// The command text is "DIR /B/O:D " + source + "\" + prefix + "* > BROSKETT.DAT":
// 28 fixed characters; 124 in all is the most.
TEST(ListingCommand, LongestCommandTextRunsAndOneMoreIsRefused) {
  for (const size_t length : {124u, 125u}) {
    Spool spool;
    spool.MakeDir("c/in");
    spool.MakeDir("c/out");
    spool.Write("c/in/0000012A.MSG", "mail", kBase);
    const std::string prefix(length - 28 - 5, 'Q');  // "C:\IN" is 5
    const Result r = spool.Run({"C:\\IN", "C:\\OUT", prefix});
    if (length == 124) {
      EXPECT_EQ(r.exit_status, 0) << r.out;
      EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
    } else {
      EXPECT_EQ(r.exit_status, 255);
      EXPECT_EQ(Lines(r.out),
                std::vector<std::string>{run::RefusalText(run::Refusal::kLongCommand)});
      // Refused before anything is started: no list file was ever written.
      EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
    }
    EXPECT_EQ(spool.Read("c/in/0000012A.MSG"), "mail");
  }
}

TEST(ListingCommand, InterpreterThatCannotBeStartedIsIllegalFunctionCall) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({"C:\\IN", "C:\\OUT"}, "c", {"COMSPEC=C:\\NOWHERE\\SHELL.EXE"});
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_NE(r.out.find("Illegal function call"), std::string::npos) << r.out;
  EXPECT_EQ(spool.Read("c/in/0000012A.MSG"), "mail");
}

// A source and a destination that are one folder of the host are refused
// before the start screen with one line, whatever way the texts get there.
struct SameFolderCase {
  const char* name;
  const char* to;
};

class OntoItselfTest : public ::testing::TestWithParam<SameFolderCase> {};

TEST_P(OntoItselfTest, RefusedBeforeTheStartScreen) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.Map('E', "c/in");
  ASSERT_EQ(symlink(spool.Path("c/in").c_str(), spool.Path("c/link").c_str()), 0);
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({"C:\\IN", GetParam().to});
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(Lines(r.out),
            std::vector<std::string>{"Source and destination are one folder: nothing moved."});
  EXPECT_EQ(spool.List("c/in"), std::vector<std::string>{"0000012A.MSG"});
  EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Folders, OntoItselfTest,
                         ::testing::Values(SameFolderCase{"SameText", "C:\\IN"},
                                           SameFolderCase{"SmallLetters", "c:\\in"},
                                           SameFolderCase{"Relative", "IN"},
                                           SameFolderCase{"DotDetour", "C:\\OUT\\..\\IN\\."},
                                           SameFolderCase{"TrailingBackslash", "C:\\IN\\"},
                                           SameFolderCase{"OtherLetter", "E:\\"},
                                           SameFolderCase{"Link", "C:\\LINK"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Usage, MissingSourceOrDestinationShowsUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"C:\\IN"}}) {
    Spool spool;
    const Result r = spool.Run(args);
    EXPECT_EQ(r.exit_status, 255);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Usage: TARNWICK source destination [prefix [logging]]");
    EXPECT_NE(r.out.find("*"), std::string::npos);
    EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
  }
}

}  // namespace
}  // namespace e2e
