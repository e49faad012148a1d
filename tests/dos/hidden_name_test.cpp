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

// A copy's pending record and an empty file moved aside are names of their
// own: no sweep of bodies takes them for one, and each kind knows only its
// own.
TEST(HiddenNameTest, RecordsAndAsideNamesAreNeitherBodiesNorEachOther) {
  const std::string record = dos::PendingName("0123456789ab.42.7.0", 3);
  const std::string aside = dos::AsideName("0123456789ab.42.7.0", 4);
  std::string run;
  ASSERT_TRUE(dos::PendingNameRun(record, run));
  EXPECT_EQ(run, "0123456789ab.42.7.0");
  for (const std::string& name : {record, aside}) {
    std::string form;
    EXPECT_FALSE(dos::HostNameForm(name, form)) << name;
    EXPECT_FALSE(dos::HiddenNameRun(name, run)) << name;
  }
  EXPECT_FALSE(dos::PendingNameRun(aside, run));
  EXPECT_FALSE(dos::PendingNameRun(dos::HiddenName("1.2", 1), run));
  EXPECT_FALSE(dos::PendingNameRun(".tarnwick-hold", run));
}

}  // namespace
