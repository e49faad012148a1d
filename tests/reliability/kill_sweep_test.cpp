// The kill sweep: the test build of the program ended by SIGKILL before its
// k-th machine call, for every call of a clean run. Nothing may be lost; the
// destination may hold, besides whole files, the one file that was being
// copied, which the next run leaves alone while the file itself arrives
// whole under the next free name.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <sstream>

#include "reliability/invariant.h"
#include "reliability/sweep_stride.h"
#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

class KillSweep : public ::testing::TestWithParam<Way> {};

TEST_P(KillSweep, KilledAnywhereLosesNothing) {
  const std::string binary = FaultsBinary();
  if (binary.empty()) GTEST_SKIP() << "no fault-injecting build of the program";
  Tree tree;
  Spool spool(GetParam());
  const std::string count_file = tree.root() + "/.count";

  spool.Build(tree);
  const Outcome clean = spool.Run(tree, binary, {"TARNWICK_FAULT_COUNT=" + count_file});
  ASSERT_EQ(clean.exit_status, 0) << clean.out;
  const uint32_t calls = ReadCounts(count_file).at("any");
  ASSERT_GT(calls, 0u);

  const auto start = std::chrono::steady_clock::now();
  int points = 0;
  int partial_left = 0;  // kills that left a begun copy in the destination
  int empty_left = 0;    // kills that left an empty file (a probe's candidate, a new copy)
  int twice = 0;         // kills between a whole copy and its source's delete
  std::vector<std::string> failures;
  for (uint32_t k = 1; k <= calls; k += SweepStride()) {
    ++points;
    const std::string fault = "any#" + std::to_string(k) + "=kill";
    spool.Build(tree);
    const State before = State::Of(tree, spool);
    const Outcome o = spool.Run(tree, binary, {"TARNWICK_FAULTS=" + fault});
    const State killed = State::Of(tree, spool);
    std::vector<std::string> problems;
    if (o.signal != SIGKILL) problems.push_back("not killed: exit status " + std::to_string(o.exit_status));
    for (std::string& p : Check(spool, before, killed, End::kKilled)) problems.push_back(p);
    for (const auto& [name, e] : killed.dest) {
      if (spool.taken.count(name) != 0) continue;
      bool whole = false;
      for (const auto& [n, orig] : spool.originals) whole = whole || orig == e;
      if (!whole) ++(e.bytes.empty() ? empty_left : partial_left);
    }
    for (const auto& [name, orig] : spool.originals) {
      if (killed.source.count(name) == 0) continue;
      for (const auto& [n, e] : killed.dest) {
        if (e == orig && spool.taken.count(n) == 0) ++twice;
      }
    }

    const Outcome next = spool.Run(tree, binary);
    const State final_state = State::Of(tree, spool);
    if (next.exit_status != 0) problems.push_back("the next run failed: " + next.out);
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
  summary << WayName(GetParam()) << ": " << points << " points killed of " << calls
          << " calls (" << partial_left << " left a begun copy, " << empty_left << " an empty file, " << twice
          << " a whole copy beside its source) in " << seconds << " s, stride " << SweepStride();
  std::cout << "[ sweep    ] " << summary.str() << "\n";
  RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(AllCalls, KillSweep, ::testing::Values(Way::kRename, Way::kCopy),
                         [](const auto& info) { return std::string(WayName(info.param)); });

}  // namespace
}  // namespace reliability
