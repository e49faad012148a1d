// The hidden names of bodies: no DOS form, and the run that made them.
#include "dos/hidden_name.h"

#include <gtest/gtest.h>

#include "dos/dos_name.h"

namespace {

TEST(HiddenNameTest, HasNoDosFormAndTellsItsRun) {
  const std::string name = dos::HiddenName("4242.98765", 7);
  std::string form;
  EXPECT_FALSE(dos::HostNameForm(name, form));
  std::string run;
  ASSERT_TRUE(dos::HiddenNameRun(name, run));
  EXPECT_EQ(run, "4242.98765");
}

TEST(HiddenNameTest, OtherNamesAreNoHiddenNames) {
  std::string run;
  for (const char* name :
       {".tarnwick-.tmp", ".tarnwick-1-.tmp", ".tarnwick-1-x.tmp", ".tarnwick-a/b-1.tmp",
        "tarnwick-1-1.tmp", ".tarnwick-1-1", ".profile", "0000012A.MSG"}) {
    EXPECT_FALSE(dos::HiddenNameRun(name, run)) << name;
  }
}

}  // namespace
