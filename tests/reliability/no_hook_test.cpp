// The fault hook is in the test build only: the shipped program neither
// reads the fault settings nor writes call counts, and carries no trace of
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "reliability/invariant.h"
#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

TEST(NoHook, ShippedProgramIgnoresFaultSettings) {
  Tree tree;
  Spool spool(Way::kCopy);
  spool.Build(tree);
  const State before = State::Of(tree, spool);
  const std::string count_file = tree.root() + "/.count";
  const Outcome o =
      spool.Run(tree, ProgramBinary(),
                {"TARNWICK_FAULTS=any#1=code:5,any#2=kill", "TARNWICK_FAULT_COUNT=" + count_file});
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(Check(spool, before, State::Of(tree, spool), End::kComplete),
            std::vector<std::string>{});
  EXPECT_FALSE(tree.Exists(".count"));

  std::ifstream f(ProgramBinary(), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.find("TARNWICK_FAULT"), std::string::npos);
}

TEST(NoHook, TestBuildHasIt) {
  const std::string binary = FaultsBinary();
  ASSERT_FALSE(binary.empty());
  Tree tree;
  Spool spool(Way::kRename);
  spool.Build(tree);
  const Outcome o = spool.Run(tree, binary, {"TARNWICK_FAULTS=rename#1=code:5"});
  EXPECT_EQ(o.exit_status, 255) << o.out;
  EXPECT_TRUE(HasReportLine(o.out)) << o.out;
  // A fault text it cannot read is refused before anything runs.
  EXPECT_EQ(spool.Run(tree, binary, {"TARNWICK_FAULTS=rename#x=code:5"}).exit_status, 2);
}

}  // namespace
}  // namespace reliability
