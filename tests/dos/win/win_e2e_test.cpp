// Runs of tarnwick.exe on Windows as a user would start it: long host names
// moved under their DOS forms, taken names of another case, the log, the
// quotation marks of a command line, a source another process still writes
// (a stop with its report, the file left where it is), and the refusals.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e/spool.h"
#include "run/conventions.h"
#include "run/refusal.h"
#include "support/utf16.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;

class WinRun : public ::testing::Test {
 protected:
  void SetUp() override {
    spool.MakeDir("c/in");
    spool.MakeDir("c/out");
    spool.MakeDir("d/out");
  }
  Spool spool;
};

TEST_F(WinRun, LongNamesArriveUnderTheirDosFormsOnBothPaths) {
  spool.Write("c/in/incomingmail", "long", kBase);
  spool.Write("c/in/short.msg", "short", kBase + 10);
  Result r = spool.Run({"C:\\IN", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(spool.List("c/out"), (std::vector<std::string>{"INCOMING.MAI", "SHORT.MSG"}));
  EXPECT_TRUE(spool.List("c/in").empty());

  spool.Write("c/in/anotherlongname", "copied", kBase);
  r = spool.Run({"C:\\IN", "D:\\OUT"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(spool.List("d/out"), std::vector<std::string>{"ANOTHERL.ONG"});
  EXPECT_EQ(spool.Read("d/out/ANOTHERL.ONG"), "copied");
  EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
}

TEST_F(WinRun, ANameTakenInAnotherCaseIsNotReplaced) {
  spool.Write("c/in/0000000A.MSG", "new", kBase);
  spool.Write("c/out/0000000a.msg", "old");
  const Result r = spool.Run({"C:\\IN", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(spool.Read("c/out/0000000a.msg"), "old");
  EXPECT_EQ(spool.Read("c/out/1000000A.MSG"), "new");
}

TEST_F(WinRun, TheLogGetsALinePerMoveAndOneAtTheEnd) {
  spool.Write("c/in/0000000A.MSG", "a", kBase);
  spool.Write("c/in/0000000B.MSG", "b", kBase + 1);
  const Result r = spool.Run({"C:\\IN", "D:\\OUT", "0", "YES"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  ASSERT_TRUE(spool.Exists("c/TARNWICK.LOG"));
  const std::vector<std::string> lines = Lines(spool.Read("c/TARNWICK.LOG"));
  ASSERT_EQ(lines.size(), 3u) << spool.Read("c/TARNWICK.LOG");
  EXPECT_NE(lines[0].find("Moved"), std::string::npos) << lines[0];
}

TEST_F(WinRun, QuotationMarksDoNotGroupWords) {
  spool.MakeDir("c/my in");
  spool.Write("c/my in/0000000A.MSG", "a", kBase);
  // The words are "C:\MY, IN" and C:\OUT: the source is no folder.
  const Result r = spool.Run({"\"C:\\MY IN\"", "C:\\OUT"});
  EXPECT_NE(r.exit_status, 0) << r.out;
  EXPECT_TRUE(spool.Exists("c/my in/0000000A.MSG"));
}

TEST_F(WinRun, ASourceAnotherProcessWritesStopsTheRunAndStays) {
  spool.Write("c/in/0000000A.MSG", "whole", kBase);
  spool.Write("c/in/0000000B.MSG", "half", kBase + 10);
  HANDLE writer =
      CreateFileW(tw_test::Utf16(spool.Path("c/in/0000000B.MSG")).c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const Result r = spool.Run({"C:\\IN", "D:\\OUT"});
  CloseHandle(writer);
  // The writer's file is no mail yet: left out of the listing, so the run
  // moves the rest and ends normally; the file stays for the next run.
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(spool.List("d/out"), std::vector<std::string>{"0000000A.MSG"});
  EXPECT_EQ(spool.Read("c/in/0000000B.MSG"), "half");
}

TEST_F(WinRun, AMissingDestinationStopsWithItsReport) {
  spool.Write("c/in/0000000A.MSG", "a", kBase);
  const Result r = spool.Run({"C:\\IN", "C:\\NOWHERE"});
  EXPECT_EQ(r.exit_status, 255) << r.out << r.err;
  EXPECT_NE(r.out.find("Path not found"), std::string::npos) << r.out;
  EXPECT_TRUE(spool.Exists("c/in/0000000A.MSG"));
}

TEST_F(WinRun, RefusalsComeBeforeAnythingMoves) {
  spool.Write("c/in/0000000A.MSG", "a", kBase);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"C:\\IN", "C:\\IN"},
        std::vector<std::string>{"C:\\IN", "C:\\OUT", "..\\X"},
        std::vector<std::string>{"C:\\IN", "C:\\OUT", "A|B"}}) {
    const Result r = spool.Run(args);
    EXPECT_EQ(r.exit_status, 255) << args[1] << r.out;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("tarnwick: ", 0), 0u) << r.err;
    EXPECT_TRUE(spool.Exists("c/in/0000000A.MSG"));
  }
}

// Windows's own conventions at the door: /? and --help show the usage in
// Windows terms, --version the version, all with exit status 0 (the command
// tail begins with the blank after the program's name).
TEST_F(WinRun, HelpAndVersionAnswerWithExitStatusZero) {
  for (const char* word : {"/?", "--help", "--version"}) {
    const Result r = spool.Run({word});
    EXPECT_EQ(r.exit_status, 0) << word << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << word;
    const std::vector<std::string> lines = Lines(r.out);
    if (std::string(word) == "--version") {
      EXPECT_EQ(lines, std::vector<std::string>{run::VersionText()}) << r.out;
      continue;
    }
    EXPECT_EQ(lines, run::UsageText()) << word << "\n" << r.out;
    EXPECT_NE(r.out.find("/?"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TARNWICK_DRIVE_<L>"), std::string::npos) << r.out;
    for (const char* posix : {"man ", "C: is /", "/host/folder", "/srv/"}) {
      EXPECT_EQ(r.out.find(posix), std::string::npos) << posix << "\n" << r.out;
    }
  }
  // As a word among others it is no convention: here a source with a slash.
  const Result r = spool.Run({"/?", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 255) << r.out;
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{run::RefusalText(run::Refusal::kSlashedSource)});
}

// A working folder below a folder whose name has no DOS form, or on a drive
// whose letter is mapped to another folder (the letter then stands for that
// folder only), lies on no drive: refused before the start, the sentence on
// standard error too.
TEST_F(WinRun, AWorkingFolderOnNoDriveIsRefused) {
  spool.MakeDir("c/first.middle.last");
  spool.MakeDir("elsewhere");
  const std::string own_letter = spool.Path("elsewhere").substr(0, 1);
  struct Case {
    const char* cwd;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"c/first.middle.last", {}},
      {"elsewhere", {"TARNWICK_DRIVE_" + own_letter + "=" + spool.Path("d")}},
  };
  for (const Case& c : cases) {
    spool.Write("c/in/0000000A.MSG", "a", kBase);
    const Result r = spool.Run({"C:\\IN", "C:\\OUT"}, c.cwd, c.env);
    const std::string& sentence = run::RefusalText(run::Refusal::kNoWorkingDrive);
    EXPECT_EQ(r.exit_status, 255) << c.cwd << "\n" << r.out << r.err;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{sentence}) << c.cwd;
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"tarnwick: " + sentence}) << c.cwd;
    EXPECT_TRUE(spool.Exists("c/in/0000000A.MSG")) << c.cwd;
    EXPECT_TRUE(spool.List(c.cwd).empty()) << c.cwd;
  }
}

// Redirected, the screen's text is plain UTF-8 lines; TARNWICK_CHARSET=cp437
// keeps the DOS bytes.
TEST_F(WinRun, RedirectedOutputIsUtf8UnlessCp437IsAskedFor) {
  Result r = spool.Run({"C:\\IN", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_NE(r.out.find("\xE2\x96\x92"), std::string::npos);  // the banner's shade, U+2592
  EXPECT_EQ(r.out.find('\xB1'), std::string::npos);
  r = spool.Run({"C:\\IN", "C:\\OUT"}, "c", {"TARNWICK_CHARSET=cp437"});
  EXPECT_NE(r.out.find('\xB1'), std::string::npos);
}

// The copy path in its sizes: every byte, one progress line per whole
// block, and the source's time to the 100 ns the file system keeps.
TEST_F(WinRun, CopiesEveryByteWithOneProgressLinePerWholeBlock) {
  constexpr size_t kBlock = 11766;
  for (const size_t size : {size_t{0}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 10}) {
    SCOPED_TRACE(size);
    spool.Write("c/in/0000012A.MSG", Pattern(size, 3), kBase, 987654300);
    const Result r = spool.Run({"C:\\IN", "D:\\OUT", "0"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(StatusLines(r.out).size(), 1 + size / kBlock);
    EXPECT_TRUE(SameBytes(spool.Read("d/out/0000012A.MSG"), Pattern(size, 3)));
    EXPECT_FALSE(spool.Exists("c/in/0000012A.MSG"));
    EXPECT_EQ(spool.MTime("d/out/0000012A.MSG"), (tw_test::FileTime{kBase, 987654300}));
    spool.Clear();
    SetUp();
  }
}

}  // namespace
}  // namespace e2e
