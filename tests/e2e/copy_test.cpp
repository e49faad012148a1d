// The copy path: blocks of 11,766 bytes with a running count, the last part
// without one, date and time kept to the nanosecond; a copy that cannot be
// finished leaves no partial file and the source whole.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/spool.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;
constexpr size_t kBlock = 11766;

struct SizeCase {
  const char* name;
  size_t size;
  int blocks;  // progress lines
};

class CopySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CopySizeTest, CopiesEveryByteWithOneProgressLinePerWholeBlock) {
  const SizeCase& c = GetParam();
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("d/out");
  spool.Write("c/in/0000012A.MSG", Pattern(c.size, 3), kBase, 987654321);

  const Result r = spool.Run({"C:\\IN", "D:\\OUT", "0"});
  ASSERT_EQ(r.exit_status, 0) << r.out;
  std::vector<std::string> expected = {"Atempting to move C:\\IN\\0000012A.MSG"};
  for (int i = 1; i <= c.blocks; ++i) {
    expected.push_back("Moving C:\\IN\\0000012A.MSG to D:\\OUT\\0000012A.MSG  " +
                       std::to_string(i) + " ");
  }
  EXPECT_EQ(StatusLines(r.out), expected);
  EXPECT_TRUE(SameBytes(spool.Read("d/out/0000012A.MSG"), Pattern(c.size, 3)));
  EXPECT_FALSE(spool.Exists("c/in/0000012A.MSG"));
  const tw_test::FileTime t = spool.MTime("d/out/0000012A.MSG");
  EXPECT_EQ(t.sec, kBase);
  EXPECT_EQ(t.nsec, 987654321);
  EXPECT_FALSE(spool.Exists("c/BROSKETT.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, 0}, SizeCase{"OneBlock", kBlock, 1},
                                           SizeCase{"OneBlockAndOneByte", kBlock + 1, 1},
                                           SizeCase{"EightBlocksAndFive", 8 * kBlock + 5, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A destination that fills up: the file size limit of the process makes the
// write short, as a full disk does.
TEST(CopyFailure, FullDiskLeavesNoPartialCopyAndTheSourceWhole) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("d/out");
  spool.Write("c/in/0000012A.MSG", Pattern(5 * kBlock, 4), kBase + 1);
  spool.Write("c/in/0000012B.MSG", Pattern(10, 5), kBase + 2);

  const Result r = spool.Run({"C:\\IN", "D:\\OUT", "0"}, "c", {}, 3 * kBlock + 100);
  EXPECT_EQ(r.exit_status, 255) << r.out;
  EXPECT_NE(r.out.find("Disk full"), std::string::npos) << r.out;
  EXPECT_TRUE(spool.List("d/out").empty());
  EXPECT_TRUE(SameBytes(spool.Read("c/in/0000012A.MSG"), Pattern(5 * kBlock, 4)));
  EXPECT_TRUE(SameBytes(spool.Read("c/in/0000012B.MSG"), Pattern(10, 5)));
  // A stop leaves the list file behind for the next run to overwrite.
  EXPECT_TRUE(spool.Exists("c/BROSKETT.DAT"));
}

// An interpreter of one's own (COMSPEC, a DOS path through the drive map)
// lists a file that is not there: the copy stops with "File not found" and
// creates nothing.
TEST(CopyFailure, VanishedSourceStopsBeforeAnythingIsCreated) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("d/out");
  spool.MakeDir("c/bin");
  spool.Write("c/bin/lister", "#!/bin/sh\nprintf 'GONE.MSG\\r\\n' > BROSKETT.DAT\n");
  chmod(spool.Path("c/bin/lister").c_str(), 0755);

  const Result r = spool.Run({"C:\\IN", "D:\\OUT"}, "c", {"COMSPEC=C:\\BIN\\LISTER"});
  EXPECT_EQ(r.exit_status, 255) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out, "Atempting to move C:\\IN\\GONE.MSG")) << r.out;
  EXPECT_NE(r.out.find("File not found"), std::string::npos) << r.out;
  EXPECT_TRUE(spool.List("d/out").empty());
  EXPECT_TRUE(spool.List("c/in").empty());
}

// The same interpreter on the rename path: the rename finds nothing.
TEST(RenameFailure, VanishedSourceStopsWithFileNotFound) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.MakeDir("c/bin");
  spool.Write("c/bin/lister", "#!/bin/sh\nprintf 'GONE.MSG\\r\\n' > BROSKETT.DAT\n");
  chmod(spool.Path("c/bin/lister").c_str(), 0755);

  const Result r = spool.Run({"C:\\IN", "C:\\OUT"}, "c", {"COMSPEC=C:\\BIN\\LISTER"});
  EXPECT_EQ(r.exit_status, 255) << r.out << r.err;
  EXPECT_NE(r.out.find("File not found"), std::string::npos) << r.out;
  EXPECT_TRUE(spool.List("c/out").empty());
}

}  // namespace
}  // namespace e2e
