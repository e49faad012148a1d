// FINDOUT on the machine of the build: the final name, the collision count, and
// nothing left behind or open.
#include "transfer/findout.h"

#include <gtest/gtest.h>

#include "fail/errors.h"
#include "support/raised.h"
#include "transfer/machine.h"

namespace tw_transfer_test {
namespace {

using transfer::FINDOUT;

// One destination folder and the outcome expected of it: files with content under the names in
// `taken`, zero-length files under those in `empty`, then the name and count that FINDOUT must
// give for `listed`.
struct ProbeCase {
  const char* name;
  std::string listed;
  std::vector<std::string> taken;
  std::vector<std::string> empty;
  std::string result;
  int16_t temp;
};

class FindoutTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(FindoutTest, FindsTheFirstFreeName) {
  const ProbeCase& c = GetParam();
  Drives tree;
  for (const auto& t : c.taken) tree.Write("d/" + t, "content");
  for (const auto& e : c.empty) tree.Write("d/" + e, "");
  const std::unique_ptr<dos::Dos> machine = tree.Machine();
  MachineParts m(*machine);
  fail::NoStepCheck check;

  std::string D = "D:\\" + c.listed;
  int16_t TEMP = 0;
  // D goes in as the full path of the listed name and comes back as the path chosen; TEMP comes
  // back as the collision count.
  FINDOUT(m.files, check, "D:", c.listed, D, TEMP);
  EXPECT_EQ(D, "D:\\" + c.result);
  EXPECT_EQ(TEMP, c.temp);
  // Only the taken files stand in the destination; nothing is open.
  EXPECT_EQ(tree.Count("d"), c.taken.size());
  for (const auto& t : c.taken) EXPECT_EQ(tree.Read("d/" + t), "content");
  // File number 1 being free again shows that the probe closed what it opened.
  EXPECT_EQ(m.files.NEXTFREE(), 1);
}

// The digit replaces the first character, so "A" becomes "1". A listed name that already starts
// with 1 meets itself at count 1 and moves on to 2. In the last case the names with 0 to 4 are
// taken, and the expected result is digit 5 although that file exists too: the count stops there
// without a look at it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindoutTest,
    ::testing::Values(
        ProbeCase{"Free", "0000012A.MSG", {}, {}, "0000012A.MSG", 0},
        ProbeCase{"EmptyIsFreeAndDeleted", "0000012A.MSG", {}, {"0000012A.MSG"}, "0000012A.MSG", 0},
        ProbeCase{"Taken", "0000012A.MSG", {"0000012A.MSG"}, {}, "1000012A.MSG", 1},
        ProbeCase{
            "TwoTaken", "0000012A.MSG", {"0000012A.MSG", "1000012A.MSG"}, {}, "2000012A.MSG", 2},
        ProbeCase{"DigitFirstTakenTwice", "1000012A.MSG", {"1000012A.MSG"}, {}, "2000012A.MSG", 2},
        ProbeCase{"OneCharacter", "A", {"A"}, {}, "1", 1},
        ProbeCase{"FiveTakenGivesUntestedDigitFive",
                  "0000012A.MSG",
                  {"0000012A.MSG", "1000012A.MSG", "2000012A.MSG", "3000012A.MSG", "4000012A.MSG",
                   "5000012A.MSG"},
                  {},
                  "5000012A.MSG",
                  5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Findout, MissingDirectoryIsPathNotFound) {
  Drives tree;
  const std::unique_ptr<dos::Dos> machine = tree.Machine();
  MachineParts m(*machine);
  fail::NoStepCheck check;
  std::string D = "D:\\NONE\\0000012A.MSG";
  int16_t TEMP = 0;
  // A missing folder must raise an error and not pass for a free name, although no file of that
  // name exists in either case.
  EXPECT_RAISES(FINDOUT(m.files, check, "D:\\NONE", "0000012A.MSG", D, TEMP),
                fail::ErrorCode(fail::kPathNotFound));
}

}  // namespace
}  // namespace tw_transfer_test
