// A DOS path that did not resolve, split for the record's host path: its
// drive, or the current one, and the rest below that drive's folder.
#include <gtest/gtest.h>

#include "dos/failure_record.h"

namespace {

TEST(UnresolvedPath, TheDriveAndTheRestAsWritten) {
  struct Case {
    const char* dos_path;
    char drive;
    const char* rest;
  } cases[] = {
      {"D:\\OUT\\A.MSG", 'D', "OUT\\A.MSG"},
      {"d:\\\\OUT", 'd', "OUT"},  // the letter as written; every leading backslash goes
      {"S:\\", 'S', ""},          // the drive's folder itself
      {"S:", 'S', ""},
      {"IN\\A.MSG", 'C', "IN\\A.MSG"},  // relative: the current drive
      {"\\IN", 'C', "IN"},              // from the current drive's root
      {"", 'C', ""},
      {"A.MSG\\", 'C', "A.MSG\\"},  // a trailing backslash stays
  };
  for (const Case& c : cases) {
    const dos::UnresolvedPath path = dos::SplitUnresolved(c.dos_path, 'C');
    EXPECT_EQ(path.drive, c.drive) << c.dos_path;
    EXPECT_EQ(path.rest, c.rest) << c.dos_path;
  }
}

}  // namespace
