// What a user on the host meets first: host paths as arguments, and the
// refusals of arguments that the listing or the machine would misread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/spool.h"
#include "run/refusal.h"

namespace e2e {
namespace {

using run::Refusal;

constexpr int64_t kBase = 1700000000;

TEST(HostPathArguments, MoveTheFoldersTheyName) {
  struct Case {
    const char* name;
    std::string from, to;  // below the root
    std::vector<char> extra_letters;
  };
  const Case cases[] = {
      {"OnTheMappedDrive", "c/in", "c/out", {}},
      {"AcrossDrives", "c/in", "d/out", {}},
      {"OnADeeperMapping", "c/in", "e/out", {'E'}},
  };
  for (const Case& c : cases) {
    Spool spool;
    spool.MakeDir("c/in");
    spool.MakeDir("c/out");
    spool.MakeDir("d/out");
    for (const char letter : c.extra_letters) spool.Map(letter, "e");
    spool.MakeDir("e/out");
    spool.Write(c.from + "/0000012a.msg", "mail", kBase);
    const Result r = spool.Run({spool.Path(c.from), spool.Path(c.to), "0"});
    EXPECT_EQ(r.exit_status, 0) << c.name << r.out;
    EXPECT_EQ(spool.List(c.to), std::vector<std::string>{"0000012A.MSG"}) << c.name;  // a DOS name
    EXPECT_TRUE(spool.List(c.from).empty()) << c.name;
  }
}

TEST(HostPathArguments, AFolderWithoutADosPathIsRefusedByName) {
  Spool spool;
  spool.MakeDir("c/spool-incoming");
  spool.MakeDir("c/spool-incoming2");
  spool.MakeDir("c/out");
  spool.Write("c/spool-incoming2/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({spool.Path("c/spool-incoming2"), "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 255);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_NE(lines[0].find("\"spool-incoming2\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("map a drive letter"), std::string::npos) << lines[0];
  EXPECT_EQ(r.err, "tarnwick: " + lines[0] + "\n");
  EXPECT_EQ(spool.List("c/spool-incoming2"), std::vector<std::string>{"0000012A.MSG"});
  EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
}

TEST(Refusals, ArgumentsTheListingWouldMisreadMoveNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string cwd;
    Refusal refusal;
  };
  const Case cases[] = {
      {{"C:\\IN", "C:\\OUT", ">X"}, "c", Refusal::kPrefix},         // would redirect the listing
      {{"C:\\IN", "C:\\OUT", "Q>>"}, "c", Refusal::kPrefix},        // would append to a list file
      {{"C:\\IN", "C:\\OUT", "..\\IN\\B"}, "c", Refusal::kPrefix},  // would list another folder
      {{"C:\\IN", "C:\\OUT", "0/B"}, "c", Refusal::kPrefix},
      {{"C:\\IN", "C:\\OUT", "0:"}, "c", Refusal::kPrefix},
      {{"C:\\IN", "C:\\OUT", ".MSG"}, "c", Refusal::kNoNameStart},           // a leading dot
      {{"C:\\IN", "C:\\OUT", "A.B.C"}, "c", Refusal::kNoNameStart},          // a second dot
      {{"C:\\IN", "C:\\OUT", "000000011.MSG"}, "c", Refusal::kNoNameStart},  // a ninth before it
      {{"C:\\" + std::string(95, 'A'), "C:\\OUT"}, "c", Refusal::kLongCommand},
      {{"C:\\IN>X", "C:\\OUT"}, "c", Refusal::kFolderText},
      {{"C:\\IN", "C:\\OUT|X"}, "c", Refusal::kFolderText},
      {{"C:/IN", "C:\\OUT"}, "c", Refusal::kSlashedSource},
      {{"C:\\IN", "C:\\OUT", "*"}, "c/in", Refusal::kOwnFiles},  // every file: its own too
      {{"C:\\IN", "C:\\OUT", "B"}, "c/in", Refusal::kOwnFiles},  // the list file
      {{".", "C:\\OUT", "TARN"}, "c/in", Refusal::kOwnFiles},    // the log
  };
  for (const Case& c : cases) {
    Spool spool;
    spool.MakeDir("c/in");
    spool.MakeDir("c/out");
    spool.Write("c/in/0000012A.MSG", "mail", kBase);
    spool.Write("c/in/BROSKETT.DAT", "stale\r\n", kBase - 10);
    spool.Write("c/in/TARNWICK.LOG", "old log\r\n", kBase - 20);
    const Result r = spool.Run(c.args, c.cwd);
    const std::string label =
        c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
    EXPECT_EQ(r.exit_status, 255) << label << "\n" << r.out;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{run::RefusalText(c.refusal)}) << label;
    EXPECT_EQ(r.err, "tarnwick: " + run::RefusalText(c.refusal) + "\n") << label;
    EXPECT_EQ(spool.List("c/in"),
              (std::vector<std::string>{"0000012A.MSG", "BROSKETT.DAT", "TARNWICK.LOG"}))
        << label;
    EXPECT_EQ(spool.Read("c/in/BROSKETT.DAT"), "stale\r\n") << label;
    EXPECT_TRUE(spool.List("c/out").empty()) << label;
  }
}

// In the source folder, a prefix that selects neither the list file nor the
// log keeps working there.
TEST(Refusals, APrefixThatSelectsNeitherOwnFileWorksInTheSourceFolder) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({"C:\\IN", "C:\\OUT", "0", "yes"}, "c/in");
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_EQ(spool.List("c/out"), std::vector<std::string>{"0000012A.MSG"});
  EXPECT_EQ(spool.List("c/in"), std::vector<std::string>{"TARNWICK.LOG"});
}

// The listing's command holds the source and the prefix beside 28 fixed
// characters and may not pass 124: 96 characters of source and prefix are
// listed and moved, one more is refused before anything is listed.
TEST(Refusals, TheListingsCommandLengthIsTheLimitOfSourceAndPrefix) {
  // C:\ and nine folders of eight letters: 84 characters; the last folder's
  // name makes the rest.
  std::string host = "c";
  std::string dos = "C:";
  for (int k = 0; k < 9; ++k) {
    host += "/AAAAAAA" + std::to_string(k);
    dos += "\\AAAAAAA" + std::to_string(k);
  }
  struct Case {
    std::string last;  // the source's last folder
    std::string prefix;
    bool moved;
  };
  const Case cases[] = {
      {"12345678.ABC", "", true},  // 96 and no prefix
      {"12345678.AB", "0", true},  // 95 and one of prefix
      {"12345678.AB", "00", false},
      {"12345678.ABC", "0", false},
  };
  for (const Case& c : cases) {
    Spool spool;
    spool.MakeDir(host + "/" + c.last);
    spool.MakeDir("c/out");
    spool.Write(host + "/" + c.last + "/0000012A.MSG", "mail", kBase);
    const std::string source = dos + "\\" + c.last;
    const std::string label = source + " " + c.prefix;
    std::vector<std::string> args = {source, "C:\\OUT"};
    if (!c.prefix.empty()) args.push_back(c.prefix);
    const Result r = spool.Run(args);
    if (c.moved) {
      EXPECT_EQ(r.exit_status, 0) << label << "\n" << r.out;
      EXPECT_EQ(spool.List("c/out"), std::vector<std::string>{"0000012A.MSG"}) << label;
    } else {
      EXPECT_EQ(r.exit_status, 255) << label << "\n" << r.out;
      EXPECT_EQ(Lines(r.out), std::vector<std::string>{run::RefusalText(Refusal::kLongCommand)})
          << label;
      EXPECT_TRUE(spool.List("c/out").empty()) << label;
      EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT")) << label;
    }
  }
}

// A working folder that lies on no drive (outside every mapped folder, or
// below a folder whose name has no DOS form or whose DOS form finds a
// sibling first) has no place for the list file and the log: refused before
// the start screen, with how to map it.
TEST(Refusals, AWorkingFolderOnNoDriveIsRefused) {
  const char* const cases[] = {"elsewhere", "c/first.middle.last", "c/spool-incoming2"};
  for (const char* cwd : cases) {
    Spool spool;
    spool.MakeDir("c/in");
    spool.MakeDir("c/out");
    spool.MakeDir(cwd);
    spool.MakeDir("c/spool-incoming");
    spool.Write("c/in/0000012A.MSG", "mail", kBase);
    const Result r = spool.Run({"C:\\IN", "C:\\OUT"}, cwd);
    const std::string& sentence = run::RefusalText(Refusal::kNoWorkingDrive);
    EXPECT_EQ(r.exit_status, 255) << cwd << "\n" << r.out;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{sentence}) << cwd;
    EXPECT_NE(sentence.find("TARNWICK_DRIVE_"), std::string::npos);
    EXPECT_EQ(r.err, "tarnwick: " + sentence + "\n") << cwd;
    EXPECT_EQ(spool.List("c/in"), std::vector<std::string>{"0000012A.MSG"}) << cwd;
    EXPECT_TRUE(spool.List(cwd).empty()) << cwd;
  }
}

// Without its two folders the run shows the usage and says so in one line
// on standard error, where cron mail and the journal look.
TEST(Refusals, TheUsageIsToldOnStandardErrorInOneLine) {
  Spool spool;
  const Result r = spool.Run({"C:\\IN"});
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(Lines(r.out), run::UsageText());
  EXPECT_EQ(r.err, run::RefusalNote(Refusal::kUsage, {}) + "\n");
  EXPECT_EQ(r.err.rfind("tarnwick: ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace e2e
