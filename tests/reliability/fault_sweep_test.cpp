// The fault sweep: the test build of the program run once for every machine
// call of a clean run, with that one call failing (a DOS code, a critical
// error, or for a write a short write). Every run must end with an error
// stop and its report, or finish as a clean run would where the program
// ignores that call's failure; the spool must hold everything whole, the log
// only whole lines of moves that happened; and a
// following run without faults must deliver everything.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>

#include "e2e/folder_watch.h"
#include "reliability/invariant.h"
#include "reliability/sweep_stride.h"
#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

// A short write lets nothing through, or the first ten bytes.
enum class Failure { kCode, kCritical, kShortWrite, kShortPart };

struct Case {
  Way way;
  Failure failure;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  static const char* const kFailure[] = {"Code5", "Critical", "ShortWrite", "ShortPart"};
  return std::string(WayName(info.param.way)) + kFailure[static_cast<int>(info.param.failure)];
}

// What a watcher on the destination saw during a faulted run: every mail
// name appeared with the whole file it stands for (the listed name, or one
// with a digit in place of its first character) and was never taken back.
// A part published and deleted again is seen by a consumer quick enough,
// even when the end state is clean.
std::vector<std::string> SeenWhole(const e2e::FolderWatch& watch, const Folder& originals) {
  std::vector<std::string> problems;
  if (watch.overflowed()) problems.push_back("the watcher's queue overflowed");
  for (const auto& [name, seen] : watch.names()) {
    if (name.starts_with(".") || name.starts_with("#")) continue;  // the machine's own bodies
    const Entry* from = nullptr;
    for (const auto& [listed, entry] : originals) {
      if (listed.substr(1) == name.substr(1)) from = &entry;
    }
    if (from == nullptr) {
      problems.push_back("a name that is no mail appeared: " + name);
      continue;
    }
    for (const int64_t size : seen.sizes_seen) {
      if (size != static_cast<int64_t>(from->bytes.size())) {
        problems.push_back(name + " appeared with " + std::to_string(size) + " bytes of " +
                           std::to_string(from->bytes.size()));
      }
    }
    if (seen.removed != 0) problems.push_back(name + " was published and taken back");
  }
  return problems;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "  " + l + "\n";
  return s;
}

class FaultSweep : public ::testing::TestWithParam<Case> {};

TEST_P(FaultSweep, EveryCallFailingLosesNothing) {
  const std::string binary = FaultsBinary();
  if (binary.empty()) GTEST_SKIP() << "no fault-injecting build of the program";
  const Case c = GetParam();
  Tree tree;
  Spool spool(c.way);
  const std::string count_file = tree.root() + "/.count";
  const std::string count_env = "TARNWICK_FAULT_COUNT=" + count_file;

  // The clean run: how many calls of each kind, and what it delivers.
  spool.Build(tree);
  const State fresh = State::Of(tree, spool);
  const Outcome clean = spool.Run(tree, binary, {count_env});
  ASSERT_EQ(clean.exit_status, 0) << clean.out;
  const State reference = State::Of(tree, spool);
  ASSERT_EQ(Check(spool, fresh, reference, End::kComplete), std::vector<std::string>{});
  const std::map<std::string, uint32_t> counts = ReadCounts(count_file);
  ASSERT_GT(counts.at("any"), 0u);
  // The calls that tie a copy to its source (its identity, whether the name
  // still has it) and publish it (the commit) are among those swept.
  if (c.way == Way::kCopy) {
    for (const char* kind : {"identity", "commit"}) {
      EXPECT_GT(counts.count(kind) ? counts.at(kind) : 0u, 0u) << kind;
    }
  }

  std::vector<std::pair<std::string, uint32_t>> points;  // kind, n-th call of it
  for (const auto& [kind, n] : counts) {
    if (kind == "any" || kind == "fired") continue;
    const bool short_write = c.failure == Failure::kShortWrite || c.failure == Failure::kShortPart;
    if (short_write && kind != "write") continue;
    for (uint32_t j = 1; j <= n; j += SweepStride()) points.emplace_back(kind, j);
  }

  const auto start = std::chrono::steady_clock::now();
  std::map<std::string, int> tolerated;  // kind -> points where a clean end is right
  int stopped = 0;
  std::vector<std::string> failures;  // one line per point that went wrong
  for (const auto& [kind, j] : points) {
    std::string fault = kind + "#" + std::to_string(j) + "=";
    fault += c.failure == Failure::kCode         ? "code:5"
             : c.failure == Failure::kCritical   ? "crit:02"
             : c.failure == Failure::kShortWrite ? "short"
                                                 : "short:10";
    spool.Build(tree);
    const State before = State::Of(tree, spool);
    e2e::FolderWatch watch(tree.Path(spool.dest()));
    watch.Start();
    const Outcome o = spool.Run(tree, binary, {"TARNWICK_FAULTS=" + fault, count_env});
    watch.Stop();
    const State after = State::Of(tree, spool);
    const std::map<std::string, uint32_t> seen = ReadCounts(count_file);
    std::vector<std::string> problems = SeenWhole(watch, spool.originals);
    if (seen.count("fired") != 0 && seen.at("fired") != 1)
      problems.push_back("the fault did not fire");

    if (o.exit_status == 255) {
      ++stopped;
      if (!HasReportLine(o.out)) problems.push_back("no report line in: " + o.out);
      for (std::string& p : Check(spool, before, after, End::kStopped)) problems.push_back(p);
      // The next run, without faults, delivers everything, exactly as a
      // clean run from the start would have.
      const Outcome next = spool.Run(tree, binary);
      const State final_state = State::Of(tree, spool);
      if (next.exit_status != 0) problems.push_back("the next run failed: " + next.out);
      for (std::string& p : Check(spool, after, final_state, End::kComplete)) {
        problems.push_back("next run: " + p);
      }
      if (!(final_state.dest == reference.dest)) {
        problems.push_back("the destination differs from a clean run's");
      }
    } else if (o.exit_status == 0) {
      // The program does not look at this call's result: the run must then
      // be as good as a clean one.
      ++tolerated[kind];
      for (std::string& p : Check(spool, before, after, End::kComplete)) problems.push_back(p);
      if (!(after.dest == reference.dest)) {
        problems.push_back("the run ended well but delivered otherwise");
      }
    } else {
      problems.push_back("exit status " + std::to_string(o.exit_status) + ", signal " +
                         std::to_string(o.signal) + ": " + o.out);
    }
    for (const std::string& p : problems) failures.push_back(fault + ": " + p);
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " problems:\n"
                                << Join(std::vector<std::string>(
                                       failures.begin(),
                                       failures.begin() +
                                           std::min<std::ptrdiff_t>(std::ssize(failures), 400)));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream summary;
  summary << WayName(c.way) << ": " << points.size() << " points failed (" << stopped
          << " error stops";
  for (const auto& [kind, n] : tolerated) summary << ", " << n << " " << kind << " ignored";
  summary << ") in " << seconds << " s, stride " << SweepStride();
  std::cout << "[ sweep    ] " << summary.str() << "\n";
  RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(
    AllCalls, FaultSweep,
    ::testing::Values(Case{Way::kRename, Failure::kCode}, Case{Way::kRename, Failure::kCritical},
                      Case{Way::kRename, Failure::kShortWrite},
                      Case{Way::kRename, Failure::kShortPart}, Case{Way::kCopy, Failure::kCode},
                      Case{Way::kCopy, Failure::kCritical}, Case{Way::kCopy, Failure::kShortWrite},
                      Case{Way::kCopy, Failure::kShortPart}),
    CaseName);

}  // namespace
}  // namespace reliability
