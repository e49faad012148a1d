// The kill sweep: the test build of the program ended by SIGKILL before its
// k-th machine call, for every call of a clean run, then a clean run. After
// the kill nothing partial or empty stands under a visible name (a copy is
// born invisible and published whole) and nothing is lost; the one mail
// being moved may stand whole in both folders (killed between its publish
// and its source's delete), which the next run recognises as delivered.
// After the next run every mail is in the destination once, and no hidden
// temporary of the killed run is left in a folder the next run held. Also
// into a FUSE folder (bindfs), where bodies live under hidden names, at
// every third point (each a few times slower).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

#include "reliability/invariant.h"
#include "reliability/sweep_stride.h"
#include "reliability/sweep_tree.h"
#include "support/fuse_folder.h"

namespace reliability {
namespace {

struct Sweep {
  Way way;
  bool fuse;  // the destination drive a FUSE folder
};

class KillSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(KillSweep, KilledAnywhereLosesNothing) {
  const std::string binary = FaultsBinary();
  if (binary.empty()) GTEST_SKIP() << "no fault-injecting build of the program";
  Tree tree;
  Spool spool(GetParam().way);
  const std::string count_file = tree.root() + "/.count";
  // The FUSE folder stands in for D:'s folder, over a folder of its own
  // outside the tree (which each point clears).
  tw_test::TempDrives beneath;
  std::unique_ptr<tw_test::FuseFolder> fuse;
  if (GetParam().fuse) {
    fuse = std::make_unique<tw_test::FuseFolder>(beneath.MakeDir("under"), tree.Folder('D'));
    if (!fuse->mounted()) GTEST_SKIP() << "no FUSE folder: " << fuse->why_not();
  }
  const uint32_t stride = SweepStride() * (GetParam().fuse ? 3 : 1);

  spool.Build(tree);
  const Outcome clean = spool.Run(tree, binary, {"TARNWICK_FAULT_COUNT=" + count_file});
  ASSERT_EQ(clean.exit_status, 0) << clean.out;
  const uint32_t calls = ReadCounts(count_file).at("any");
  ASSERT_GT(calls, 0u);

  const auto start = std::chrono::steady_clock::now();
  int points = 0;
  int hidden_left = 0;  // kills that left a hidden temporary (a body not yet published)
  int twice = 0;        // kills between a whole copy's publish and its source's delete
  std::vector<std::string> failures;
  for (uint32_t k = 1; k <= calls; k += stride) {
    ++points;
    const std::string fault = "any#" + std::to_string(k) + "=kill";
    spool.Build(tree);
    const State before = State::Of(tree, spool);
    const Outcome o = spool.Run(tree, binary, {"TARNWICK_FAULTS=" + fault});
    const State killed = State::Of(tree, spool);
    std::vector<std::string> problems;
    if (o.signal != SIGKILL)
      problems.push_back("not killed: exit status " + std::to_string(o.exit_status));
    for (std::string& p : Check(spool, before, killed, End::kKilled)) problems.push_back(p);
    if (!killed.hidden.empty()) ++hidden_left;
    for (const auto& [name, orig] : spool.originals) {
      if (killed.source.count(name) == 0) continue;
      for (const auto& [n, e] : killed.dest) {
        if (e == orig && spool.taken.count(n) == 0) ++twice;
      }
    }

    const Outcome next = spool.Run(tree, binary);
    const State final_state = State::Of(tree, spool);
    if (next.exit_status != 0) {
      problems.push_back("the next run failed (status " + std::to_string(next.exit_status) +
                         ", signal " + std::to_string(next.signal) + "): " + next.out);
    }
    for (std::string& p : Check(spool, killed, final_state, End::kComplete)) {
      problems.push_back("next run: " + p);
    }
    for (const std::string& p : problems) failures.push_back(fault + ": " + p);
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " problems, the first:\n  "
                                << (failures.empty() ? "" : failures.front());
  for (size_t i = 1; i < failures.size() && i < 40; ++i) ADD_FAILURE() << failures[i];

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream summary;
  summary << WayName(GetParam().way) << (GetParam().fuse ? " into FUSE" : "") << ": " << points
          << " points killed of " << calls << " calls (" << hidden_left
          << " left a hidden temporary, " << twice << " a whole copy beside its source) in "
          << seconds << " s, stride " << stride;
  std::cout << "[ sweep    ] " << summary.str() << "\n";
  RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(AllCalls, KillSweep,
                         ::testing::Values(Sweep{Way::kRename, false}, Sweep{Way::kCopy, false},
                                           Sweep{Way::kCopy, true}),
                         [](const auto& info) {
                           return std::string(WayName(info.param.way)) +
                                  (info.param.fuse ? "IntoFuse" : "");
                         });

}  // namespace
}  // namespace reliability
