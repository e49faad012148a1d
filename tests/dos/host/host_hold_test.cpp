// Holding a folder for the run: one machine at a time, released when the
// machine goes.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

TEST(HostHold, OneHolderAtATimeUntilItGoes) {
  TempDrives drives;
  const std::string c = drives.Map('C', "c");
  drives.MakeDir("c/in");
  // E: and C: lead to the same host folder, so C:\IN and E:\IN are one folder under two drive
  // letters.
  drives.MapTo('E', c);
  auto first = MakeHostDos(drives, c);
  auto second = MakeHostDos(drives, c);

  ASSERT_TRUE(first->hold_folder("C:\\IN").ok());
  EXPECT_TRUE(first->hold_folder("E:\\IN").ok()) << "held already, by another route";

  const dos::Status refused = second->hold_folder("E:\\IN");
  EXPECT_EQ(refused.code, dos::kAccessDenied);
  EXPECT_EQ(second->extended_error(), dos::kExtLockViolation);
  // The root is the parent of the held IN, so a hold on a folder does not extend to its parent.
  EXPECT_TRUE(second->hold_folder("C:\\").ok()) << "another folder is free";

  // Destroying the machine is what releases IN; no call gives it back. The second then takes IN on
  // top of the root it already holds.
  first.reset();
  EXPECT_TRUE(second->hold_folder("C:\\IN").ok());
  EXPECT_EQ(second->hold_folder("C:\\NONE").code, dos::kPathNotFound);
}

}  // namespace
