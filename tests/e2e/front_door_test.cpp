// What a user on the host meets first: host paths as arguments, and the
// refusals of arguments that the listing or the machine would misread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/spool.h"
#include "run/refusal.h"

namespace e2e {
namespace {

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
  EXPECT_EQ(spool.List("c/spool-incoming2"), std::vector<std::string>{"0000012A.MSG"});
  EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
}

TEST(Refusals, ArgumentsTheListingWouldMisreadMoveNothing) {
  using run::Refusal;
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

}  // namespace
}  // namespace e2e
