// The destination name probe as a run meets it, on both paths: taken names
// (with content) are passed over by putting a digit in place of the first
// character, empty files in the way count as free, and the status line still
// shows the listed name.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "e2e/spool.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;

struct NameCase {
  const char* name;
  std::string listed;
  std::vector<std::string> taken;  // files with content already there
  std::vector<std::string> empty;  // empty files already there
  std::string arrives;             // where the file must arrive
};

class NameTest : public ::testing::TestWithParam<std::tuple<bool, NameCase>> {};

TEST_P(NameTest, ArrivesUnderTheFirstFreeName) {
  const bool copy = std::get<0>(GetParam());
  const NameCase& c = std::get<1>(GetParam());
  const std::string out_host = copy ? "d/out" : "c/out";
  const std::string out_dos = copy ? "D:\\OUT" : "C:\\OUT";
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir(out_host);
  for (const auto& t : c.taken) spool.Write(out_host + "/" + t, "old " + t);
  for (const auto& e : c.empty) spool.Write(out_host + "/" + e, "");
  spool.Write("c/in/" + c.listed, Pattern(20000, 7), kBase, 5);

  const Result r = spool.Run({"C:\\IN", out_dos});
  ASSERT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(SameBytes(spool.Read(out_host + "/" + c.arrives), Pattern(20000, 7)));
  for (const auto& t : c.taken) EXPECT_EQ(spool.Read(out_host + "/" + t), "old " + t);
  EXPECT_FALSE(spool.Exists("c/in/" + c.listed));

  // Nothing else is left in the destination: the probe's test files are gone.
  std::vector<std::string> expected = c.taken;
  expected.push_back(c.arrives);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(spool.List(out_host), expected);

  const std::vector<std::string> status = StatusLines(r.out);
  ASSERT_FALSE(status.empty());
  if (copy) {
    EXPECT_EQ(status[0], "Atempting to move C:\\IN\\" + c.listed);
    EXPECT_EQ(status[1],
              "Moving C:\\IN\\" + c.listed + " to " + out_dos + "\\" + c.arrives + "  1 ");
  } else {
    // The listed name on both sides, whatever the probe chose.
    EXPECT_EQ(status[0], "Moveing C:\\IN\\" + c.listed + " to " + out_dos + "\\" + c.listed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Probe, NameTest,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            NameCase{"Free", "0000012A.MSG", {}, {}, "0000012A.MSG"},
            NameCase{"EmptyInTheWay", "0000012A.MSG", {}, {"0000012A.MSG"}, "0000012A.MSG"},
            NameCase{"Taken", "0000012A.MSG", {"0000012A.MSG"}, {}, "1000012A.MSG"},
            NameCase{
                "TwoTaken", "0000012A.MSG", {"0000012A.MSG", "1000012A.MSG"}, {}, "2000012A.MSG"},
            NameCase{"TakenAndEmptyDigitOne",
                     "0000012A.MSG",
                     {"0000012A.MSG"},
                     {"1000012A.MSG"},
                     "1000012A.MSG"},
            NameCase{"DigitFirst", "1000012A.MSG", {"1000012A.MSG"}, {}, "2000012A.MSG"},
            NameCase{"OneCharacter", "A", {"A"}, {}, "1"},
            NameCase{"FourTaken",
                     "0000012A.MSG",
                     {"0000012A.MSG", "1000012A.MSG", "2000012A.MSG", "3000012A.MSG",
                      "4000012A.MSG"},
                     {},
                     "5000012A.MSG"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) ? "Copy" : "Rename") +
             std::get<1>(info.param).name;
    });

// All of the listed name and digits 1 to 4 taken, and the untested digit-5
// name taken too: both paths stop with "File already exists" before anything
// is written, and every file stays as it was.
class DigitFiveTest : public ::testing::TestWithParam<bool> {};

TEST_P(DigitFiveTest, StopsWithFileAlreadyExists) {
  const bool copy = GetParam();
  const std::string out_host = copy ? "d/out" : "c/out";
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir(out_host);
  const std::vector<std::string> taken = {"0000012A.MSG", "1000012A.MSG", "2000012A.MSG",
                                          "3000012A.MSG", "4000012A.MSG", "5000012A.MSG"};
  for (const auto& t : taken) spool.Write(out_host + "/" + t, "old content of " + t);
  spool.Write("c/in/0000012A.MSG", "x", kBase);

  const Result r = spool.Run({"C:\\IN", copy ? "D:\\OUT" : "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_NE(r.out.find("File already exists"), std::string::npos) << r.out;
  EXPECT_EQ(spool.List(out_host), taken);
  for (const auto& t : taken) EXPECT_EQ(spool.Read(out_host + "/" + t), "old content of " + t);
  EXPECT_EQ(spool.Read("c/in/0000012A.MSG"), "x");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, DigitFiveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Copy" : "Rename"; });

}  // namespace
}  // namespace e2e
