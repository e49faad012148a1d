// A rename by a link and an unlink that a stopped run left half done: the
// mail stands under its name in both folders as one file. The next run
// drops the source's name and makes no second name in the destination.
#include <gtest/gtest.h>
#include <unistd.h>

#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

TEST(EarlierMove, ASourceThatIsAlreadyTheDestinationsFileLosesOnlyItsName) {
  Tree tree;
  for (const char* dir : {"c/in", "c/out", "c/work"}) tree.MakeDir(dir);
  tree.Write("c/in/0000000A.MSG", "the mail\n", 1'600'000'000);
  tree.Write("c/in/0000000B.MSG", "another\n", 1'600'000'100);
  ASSERT_EQ(::link(tree.Path("c/in/0000000A.MSG").c_str(), tree.Path("c/out/0000000A.MSG").c_str()),
            0);
  Launch l;
  l.binary = ProgramBinary();
  l.args = {"C:\\IN", "C:\\OUT", "*", "YES"};
  l.cwd = tree.Path("c/work");
  const Outcome o = tree.Run(l);
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(tree.List("c/in"), std::vector<std::string>{});
  EXPECT_EQ(tree.List("c/out"), (std::vector<std::string>{"0000000A.MSG", "0000000B.MSG"}));
  EXPECT_EQ(tree.Read("c/out/0000000A.MSG"), "the mail\n");
  EXPECT_NE(tree.Read("c/work/TARNWICK.LOG").find("C:\\IN\\0000000A.MSG"), std::string::npos);
}

}  // namespace
}  // namespace reliability
