// The same-drive test that chooses between the rename and the copy: the
// first two characters of the two directory texts, in capitals.
#include <gtest/gtest.h>

#include "run/run_state.h"

namespace {

struct DriveCase {
  const char* from;
  const char* to;
  bool same;
};

TEST(SameDrive, FirstTwoCharactersInCapitals) {
  const DriveCase cases[] = {
      {"C:\\A", "c:\\B", true}, {"IN", "OUT", false},     {"SPOOL\\IN", "SPOOL\\OUT", true},
      {"C:\\", "D:\\", false},  {"", "", true},           {"C", "C:\\X", false},
      {"c", "C", true},         {"\\IN", "\\OUT", false}, {"\\\\", "\\\\X", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run::SameDrive(c.from, c.to), c.same) << c.from << " / " << c.to;
  }
}

}  // namespace
