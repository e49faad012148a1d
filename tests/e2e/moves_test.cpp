// Runs that end normally, on both paths: the rename path (source and
// destination on one drive) and the copy path (two drives).
#include <gtest/gtest.h>

#include "e2e/spool.h"

namespace e2e {
namespace {

using Names = std::vector<std::string>;

// In seconds, as are the times given to Spool::Write; tests add multiples of it to kBase to give
// files clearly different ages.
constexpr int64_t kDay = 86400;
constexpr int64_t kBase = 1700000000;  // a Tuesday in November 2023

enum class Way { kRename, kCopy };

// One folder under both of its names: dos goes on the command line and is matched in the program's
// output, host is what the Spool helpers take to look at the result.
struct Target {
  std::string dos;   // destination directory as typed
  std::string host;  // its folder below the tree
};

// The tests always move from C:\IN, so the destination alone decides the path: C:\OUT begins with
// the same two characters and is renamed into, D:\OUT differs and is copied to.
Target TargetOf(Way way) {
  return way == Way::kRename ? Target{"C:\\OUT", "c/out"} : Target{"D:\\OUT", "d/out"};
}

// Becomes the last part of the test name, so the two results must differ and hold only letters,
// digits or underscores.
std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::kRename ? "Rename" : "Copy";
}

class MoveTest : public ::testing::TestWithParam<Way> {
 protected:
  // Both folders must exist before the run. The spool belongs to the fixture object, which is
  // built anew for each test, so no files carry over between tests.
  void SetUp() override {
    spool.MakeDir("c/in");
    spool.MakeDir(target().host);
  }
  Target target() const { return TargetOf(GetParam()); }
  // The normal end: exit status 0 and no list file left behind.
  void ExpectNormalEnd(const Result& r) const {
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
  }
  Spool spool;
};

TEST_P(MoveTest, MovesOldestFirstWithContentAndExactTime) {
  // Written in the order B, A, C with ages that give A, C, B, so neither the order of creation nor
  // that of the names (A, B, C) would pass for the order of age.
  spool.Write("c/in/0000000B.MSG", Pattern(300, 1), kBase + 3 * kDay, 111111111);
  // 70000 bytes is more than 65535, so a length or offset held in 16 bits could not cover this
  // file.
  spool.Write("c/in/0000000A.MSG", Pattern(70000, 2), kBase + 1 * kDay, 222222222);
  spool.Write("c/in/0000000C.MSG", Pattern(5, 3), kBase + 2 * kDay, 333333333);
  const Result r = spool.Run({"C:\\IN", target().dos});
  ExpectNormalEnd(r);

  // The listed order is the order of age, not of name.
  std::vector<std::string> names;
  // The two paths word the line differently, so either opening counts; other status lines, such as
  // the progress of a copy, are passed over.
  for (const std::string& line : StatusLines(r.out)) {
    if (line.starts_with("Moveing ") || line.starts_with("Atempting to move ")) {
      // "C:\IN\" is 6 characters and an 8.3 name here 12: in "Moveing C:\IN\0000000A.MSG to ..."
      // the find gives 8, so the name is taken from 14 on.
      names.push_back(line.substr(line.find("C:\\IN\\") + 6, 12));
    }
  }
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(names, (Names{"0000000A.MSG", "0000000C.MSG", "0000000B.MSG"}));

  EXPECT_TRUE(spool.List("c/in").empty());
  EXPECT_EQ(spool.List(target().host), (Names{"0000000A.MSG", "0000000B.MSG", "0000000C.MSG"}));
  EXPECT_TRUE(SameBytes(spool.Read(target().host + "/0000000A.MSG"), Pattern(70000, 2)));
  EXPECT_TRUE(SameBytes(spool.Read(target().host + "/0000000B.MSG"), Pattern(300, 1)));
  const tw_test::FileTime t = spool.MTime(target().host + "/0000000A.MSG");
  EXPECT_EQ(t.sec, kBase + kDay);
  // The fraction is compared too, so a copy has to carry the time over exactly, not merely to the
  // second.
  EXPECT_EQ(t.nsec, 222222222);
}

TEST_P(MoveTest, StatusLinesOfOneFile) {
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  const Result r = spool.Run({"C:\\IN", target().dos, "0"});
  ExpectNormalEnd(r);
  if (GetParam() == Way::kRename) {
    // A rename names both full paths in one line, whereas a copy names only the source.
    EXPECT_EQ(StatusLines(r.out), (Names{"Moveing C:\\IN\\0000012A.MSG to C:\\OUT\\0000012A.MSG"}));
  } else {
    // A file shorter than a block has no progress line.
    EXPECT_EQ(StatusLines(r.out), (Names{"Atempting to move C:\\IN\\0000012A.MSG"}));
  }
}

TEST_P(MoveTest, EmptyListingEndsAtOnceAndLogsTheEnd) {
  spool.Write("c/in/0000012A.MSG", "mail", kBase);
  // No name begins with 9, so the list is empty; YES in fourth place turns the log on, which must
  // record the end even when nothing moved.
  const Result r = spool.Run({"C:\\IN", target().dos, "9", "YES"});
  ExpectNormalEnd(r);
  EXPECT_TRUE(StatusLines(r.out).empty());
  EXPECT_EQ(spool.List("c/in"), (Names{"0000012A.MSG"}));
  const std::vector<std::string> log = Lines(spool.Read("c/TARNWICK.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].ends_with(" Nothing left to move")) << log[0];
}

TEST_P(MoveTest, LogsEveryMoveInListOrderThenTheEnd) {
  // A log that already exists must be added to, not replaced: this line has to come back as
  // log[0].
  spool.Write("c/TARNWICK.LOG", "earlier line\r\n");
  // B is written first but is one second younger than A, so the log must show A before B.
  spool.Write("c/in/0000012B.MSG", "b", kBase + 2);
  spool.Write("c/in/0000012A.MSG", "a", kBase + 1);
  // The switch is given in small letters here and must work as YES does.
  const Result r = spool.Run({"C:\\IN", target().dos, "0", "yes"});
  ExpectNormalEnd(r);
  const std::vector<std::string> log = Lines(spool.Read("c/TARNWICK.LOG"));
  ASSERT_EQ(log.size(), 4u) << spool.Read("c/TARNWICK.LOG");
  EXPECT_EQ(log[0], "earlier line");
  // The log gives the destination as the folder that was typed, without the file name, and in the
  // same words on both paths. Only the end of the line is compared, leaving open what stands
  // before it.
  EXPECT_TRUE(log[1].ends_with(" Moved C:\\IN\\0000012A.MSG to " + target().dos)) << log[1];
  EXPECT_TRUE(log[2].ends_with(" Moved C:\\IN\\0000012B.MSG to " + target().dos)) << log[2];
  EXPECT_TRUE(log[3].ends_with(" Nothing left to move")) << log[3];
}

TEST_P(MoveTest, ExtraArgumentsAreIgnoredAndNoSwitchMeansNoLog) {
  spool.Write("c/in/0000012A.MSG", "a", kBase);
  // Twelve arguments: the four that count, then E5 to E12, named after their positions.
  const Result r = spool.Run(
      {"C:\\IN", target().dos, "0", "NO", "E5", "E6", "E7", "E8", "E9", "E10", "E11", "E12"});
  ExpectNormalEnd(r);
  EXPECT_EQ(spool.List(target().host), (Names{"0000012A.MSG"}));
  EXPECT_FALSE(spool.Exists("c/TARNWICK.LOG"));
}

TEST_P(MoveTest, SmallLetterNamesArriveInCapitalsAndNamesWithoutDosFormStay) {
  spool.Write("c/in/0000012a.msg", "small", kBase + 1);
  spool.Write("c/in/.hidden", "dot", kBase + 2);
  spool.Write("c/in/a.b.c", "two dots", kBase + 3);
  spool.Write("c/in/x+y", "plus", kBase + 4);
  // Without a prefix every name is selected, so the three files that stay do so because of their
  // names alone; they must not make the run fail either.
  const Result r = spool.Run({"C:\\IN", target().dos});
  ExpectNormalEnd(r);
  EXPECT_EQ(spool.List(target().host), (Names{"0000012A.MSG"}));
  EXPECT_EQ(spool.Read(target().host + "/0000012A.MSG"), "small");
  EXPECT_EQ(spool.List("c/in"), (Names{".hidden", "a.b.c", "x+y"}));
}

// Each MoveTest runs twice, for example as BothPaths/MoveTest.StatusLinesOfOneFile/Rename and the
// same with Copy.
INSTANTIATE_TEST_SUITE_P(BothPaths, MoveTest, ::testing::Values(Way::kRename, Way::kCopy), WayName);

// The prefix selects by the start of the name; none, or *, selects all.
struct PrefixCase {
  const char* name;
  std::vector<std::string> args;
  // Compared with the whole listing of c/out, so it must be in name order and a file moved by
  // mistake fails the case too.
  std::vector<std::string> moved;
};

class PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixTest, MovesTheSelectedFiles) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.Write("c/in/0000000A.MSG", "a", kBase + 1);
  spool.Write("c/in/0000000B.MSG", "b", kBase + 2);
  spool.Write("c/in/1000000C.MSG", "c", kBase + 3);
  spool.Write("c/in/README.TXT", "r", kBase + 4);
  const Result r = spool.Run(GetParam().args);
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_EQ(spool.List("c/out"), GetParam().moved);
  EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
}

// The small r must find README.TXT, so case does not count. The star holds the third place so that
// NO lands in the fourth. NoMatch still expects exit status 0.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, PrefixTest,
    ::testing::Values(
        PrefixCase{"Zero", {"C:\\IN", "C:\\OUT", "0"}, {"0000000A.MSG", "0000000B.MSG"}},
        PrefixCase{"Long", {"C:\\IN", "C:\\OUT", "0000000B"}, {"0000000B.MSG"}},
        PrefixCase{"SmallLetter", {"C:\\IN", "C:\\OUT", "r"}, {"README.TXT"}},
        PrefixCase{"None",
                   {"C:\\IN", "C:\\OUT"},
                   {"0000000A.MSG", "0000000B.MSG", "1000000C.MSG", "README.TXT"}},
        PrefixCase{"StarBeforeSwitch",
                   {"C:\\IN", "C:\\OUT", "*", "NO"},
                   {"0000000A.MSG", "0000000B.MSG", "1000000C.MSG", "README.TXT"}},
        PrefixCase{"NoMatch", {"C:\\IN", "C:\\OUT", "Z"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same-drive test compares the first two characters of the two
// directory texts, in capitals; relative texts count by their letters.
struct DriveCase {
  const char* name;
  const char* from;
  const char* to;
  const char* from_host;
  const char* to_host;
  // The expected choice: true for a rename, false for a copy.
  bool rename;
};

class SameDriveTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(SameDriveTest, ChoosesRenameOrCopy) {
  const DriveCase& c = GetParam();
  Spool spool;
  spool.MakeDir(c.from_host);
  spool.MakeDir(c.to_host);
  spool.Write(std::string(c.from_host) + "/0000012A.MSG", Pattern(100), kBase);
  const Result r = spool.Run({c.from, c.to});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  const std::vector<std::string> status = StatusLines(r.out);
  // Exactly one line holds for a copy as well, since 100 bytes are too few for a progress line;
  // the assertion also guards status[0] below.
  ASSERT_EQ(status.size(), 1u) << r.out;
  EXPECT_EQ(status[0].starts_with("Moveing "), c.rename) << status[0];
  EXPECT_TRUE(SameBytes(spool.Read(std::string(c.to_host) + "/0000012A.MSG"), Pattern(100)));
  EXPECT_TRUE(spool.List(c.from_host).empty());
}

// IN and OUT lie on the same drive, yet "IN" against "OU" differs and gives a copy; SPOOL\IN and
// SPOOL\OUT both begin with "SP" and give a rename; "c:" equals "C:" once in capitals.
INSTANTIATE_TEST_SUITE_P(
    Drives, SameDriveTest,
    ::testing::Values(DriveCase{"SmallAgainstCapital", "c:\\in", "C:\\OUT", "c/in", "c/out", true},
                      DriveCase{"RelativeDifferentLetters", "IN", "OUT", "c/in", "c/out", false},
                      DriveCase{"RelativeSameLetters", "SPOOL\\IN", "SPOOL\\OUT", "c/spool/in",
                                "c/spool/out", true},
                      DriveCase{"TwoDrives", "C:\\IN", "d:\\out", "c/in", "d/out", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A drive root as the source or the destination: the texts keep the doubled
// backslash of the joined paths, and the machine takes the empty component
// for nothing, so the files move.
TEST(PathText, DriveRootsServeAsSourceAndDestination) {
  struct Case {
    std::vector<std::string> args;
    // from and to are folders below the tree; status_start is how the first status line must
    // begin.
    std::string from, to, status_start;
  };
  const Case cases[] = {
      {{"E:\\", "D:\\OUT", "0"}, "e", "d/out", "Atempting to move E:\\\\0000012A.MSG"},
      {{"D:\\OUT", "E:\\", "0"}, "d/out", "e", "Atempting to move D:\\OUT\\0000012A.MSG"},
      {{"E:\\", "E:\\IN", "0"}, "e", "e/in", "Moveing E:\\\\0000012A.MSG to E:\\IN\\0000012A.MSG"},
  };
  for (const Case& c : cases) {
    // A new tree for each case, since the second case reads from the folder that the first one
    // fills.
    Spool spool;
    spool.MakeDir("e/in");
    spool.Map('E', "e");
    spool.MakeDir("d/out");
    spool.Write(c.from + "/0000012A.MSG", "mail", kBase);
    const Result r = spool.Run(c.args);
    EXPECT_EQ(r.exit_status, 0) << r.out;
    const std::vector<std::string> status = StatusLines(r.out);
    ASSERT_FALSE(status.empty()) << r.out;
    EXPECT_TRUE(status[0].starts_with(c.status_start)) << status[0];
    EXPECT_EQ(spool.Read(c.to + "/0000012A.MSG"), "mail") << c.args[0];
    EXPECT_FALSE(spool.Exists(c.from + "/0000012A.MSG")) << c.args[0];
  }
}

}  // namespace
}  // namespace e2e
