// The setting of the settle time and the lines that tell of files left for
// a later pass.
#include "dos/settle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SettleTest, TheSettingIsReadAsSecondsAndFallsBackWhenUnreadable) {
  struct Case {
    const char* entry;
    int64_t nanos;
  } cases[] = {
      {"TARNWICK_SETTLE=0", 0},
      {"TARNWICK_SETTLE=0.5", 500'000'000},
      {"TARNWICK_SETTLE=10", 10'000'000'000},
      {"TARNWICK_SETTLE=", 2'000'000'000},          // empty
      {"TARNWICK_SETTLE=2s", 2'000'000'000},        // not a number alone
      {"TARNWICK_SETTLE=-1", 2'000'000'000},        // negative
      {"TARNWICK_SETTLE=3601", 2'000'000'000},      // beyond an hour
      {"TARNWICK_SETTLE=3600", 3'600'000'000'000},  // an hour, the most
      {"TARNWICK_SETTLE=nan", 2'000'000'000},       // no number of seconds
      {"TARNWICK_SETTLE=inf", 2'000'000'000},
      {"OTHER=5", 2'000'000'000},             // unset
      {"TARNWICK_SETTLED=5", 2'000'000'000},  // another name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::SettleNanos({c.entry}), c.nanos) << c.entry;
  }
  // The first setting in the block counts, as the environment's lookup finds it.
  EXPECT_EQ(dos::SettleNanos({"TARNWICK_SETTLE=1", "TARNWICK_SETTLE=5"}), 1'000'000'000);
}

TEST(SettleTest, TwentyNamesAreToldThenACount) {
  std::vector<std::string> names;
  for (int i = 0; i < 23; ++i) names.push_back(std::string(1, 'F') + std::to_string(i) + ".MSG");
  std::vector<std::string> told;
  dos::TellLeftOut(told, "C:\\IN", names, "it was still changing");
  ASSERT_EQ(told.size(), 21u);
  EXPECT_EQ(told[0], "tarnwick: left for a later pass, it was still changing: C:\\IN\\F0.MSG");
  EXPECT_EQ(told[20], "tarnwick: and 3 more left for a later pass");
  told.clear();
  dos::TellLeftOut(told, "C:\\", {"A.MSG"}, "another process was writing it");
  EXPECT_EQ(told,
            std::vector<std::string>{
                "tarnwick: left for a later pass, another process was writing it: C:\\A.MSG"});
}

TEST(SettleTest, TheUnseenWritersLineSaysWhyAndTheTimeInTenths) {
  EXPECT_EQ(dos::UnseenWriters("C:\\IN", true, 2'000'000'000),
            "tarnwick: writers to C:\\IN cannot be seen (a FUSE or network file system): a file "
            "is mail once it has been quiet for 2 s (TARNWICK_SETTLE)");
  EXPECT_EQ(dos::UnseenWriters("D:\\", false, 1'500'000'000),
            "tarnwick: writers to D:\\ cannot be seen (files of another user, and no CAP_LEASE): "
            "a file is mail once it has been quiet for 1.5 s (TARNWICK_SETTLE)");
}

}  // namespace
