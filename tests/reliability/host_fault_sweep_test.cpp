// The sweep below the machine: the fault build of the program run once for
// every system call of the POSIX machine in a clean run (its table of host
// calls), with that one call failing with the host's own error. On the
// rename path, the copy path, and the copy path where the folder takes no
// nameless file and has no rename that never replaces (the hidden-name
// fallback). After each: nothing partial or empty under a mail name, nothing
// lost, a stop names the host's reason on its cause line, and the next run
// delivers everything, leaving no hidden body behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "reliability/invariant.h"
#include "reliability/sweep_stride.h"
#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

struct Case {
  const char* name;
  Way way;
  const char* base_faults;  // always in force: the fallback's folder
};

// The error each kind fails with, and a second for the writes: a full disk
// is not a device error.
std::vector<std::pair<std::string, int>> ErrorsOf(const std::string& kind) {
  if (kind == "write") return {{"ENOSPC", ENOSPC}, {"EIO", EIO}};
  if (kind == "open") return {{"EMFILE", EMFILE}, {"EIO", EIO}};
  return {{"EIO", EIO}};
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size() && i < 300; ++i) s += "  " + lines[i] + "\n";
  return s;
}

class HostFaultSweep : public ::testing::TestWithParam<Case> {};

TEST_P(HostFaultSweep, DISABLED_EveryHostCallFailingLosesNothing) {
  const std::string binary = FaultsBinary();
  if (binary.empty()) GTEST_SKIP() << "no fault-injecting build of the program";
  const Case c = GetParam();
  Tree tree;
  Spool spool(c.way);
  const std::string count_file = tree.root() + "/.host-count";
  const std::string count_env = "TARNWICK_HOST_FAULT_COUNT=" + count_file;
  const std::string base = c.base_faults;

  spool.Build(tree);
  const State fresh = State::Of(tree, spool);
  const Outcome clean = spool.Run(tree, binary, {count_env, "TARNWICK_HOST_FAULTS=" + base});
  ASSERT_EQ(clean.exit_status, 0) << clean.out;
  const State reference = State::Of(tree, spool);
  ASSERT_EQ(Check(spool, fresh, reference, End::kComplete), std::vector<std::string>{});
  const std::map<std::string, uint32_t> counts = ReadCounts(count_file);
  for (const char* kind : {"open", "read", "stat", "unlink"}) {
    ASSERT_GT(counts.count(kind) ? counts.at(kind) : 0u, 0u) << kind;
  }
  if (c.way == Way::kCopy) {
    for (const char* kind : {"write", "flush", "date"}) {
      ASSERT_GT(counts.count(kind) ? counts.at(kind) : 0u, 0u) << kind;
    }
  }

  struct Point {
    std::string kind;
    uint32_t nth;
    std::string err_name;
    int err;
  };
  std::vector<Point> points;
  for (const auto& [kind, n] : counts) {
    if (kind == "fired") continue;
    for (const auto& [name, err] : ErrorsOf(kind)) {
      for (uint32_t j = 1; j <= n; j += SweepStride()) points.push_back({kind, j, name, err});
    }
  }

  // TARNWICK_SWEEP_ONLY=stat#46=EIO runs that one point and shows its output.
  const char* only = std::getenv("TARNWICK_SWEEP_ONLY");
  if (only) {
    std::erase_if(points, [&](const Point& p) {
      return p.kind + "#" + std::to_string(p.nth) + "=" + p.err_name != only;
    });
  }
  const auto start = std::chrono::steady_clock::now();
  int stopped = 0;
  std::map<std::string, int> tolerated;
  std::vector<std::string> failures;
  for (const Point& p : points) {
    const std::string fault = p.kind + "#" + std::to_string(p.nth) + "=" + p.err_name;
    const std::string faults = base.empty() ? fault : base + "," + fault;
    spool.Build(tree);
    const State before = State::Of(tree, spool);
    const Outcome o = spool.Run(tree, binary, {"TARNWICK_HOST_FAULTS=" + faults, count_env});
    const State after = State::Of(tree, spool);
    if (only) std::cout << o.out << "\n";
    std::vector<std::string> problems;
    if (o.exit_status == 255) {
      ++stopped;
      if (!HasReportLine(o.out)) problems.push_back("no report line in: " + o.out);
      // A hidden body whose unlink failed stays for the next run to sweep.
      const End end = p.kind == "unlink" ? End::kKilled : End::kStopped;
      for (std::string& q : Check(spool, before, after, end)) problems.push_back(q);
      // The cause line names the host's own reason.
      if (o.out.find(std::strerror(p.err)) == std::string::npos) {
        problems.push_back("the cause does not say \"" + std::string(std::strerror(p.err)) +
                           "\": " + o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1));
      }
      const Outcome next = spool.Run(tree, binary, {"TARNWICK_HOST_FAULTS=" + base});
      const State final_state = State::Of(tree, spool);
      if (next.exit_status != 0) problems.push_back("the next run failed: " + next.out);
      for (std::string& q : Check(spool, after, final_state, End::kComplete)) {
        problems.push_back("next run: " + q);
      }
      if (!(final_state.dest == reference.dest)) {
        problems.push_back("the destination differs from a clean run's");
      }
    } else if (o.exit_status == 0) {
      // A call whose failure the machine can do without (a lease it cannot
      // take, a folder it cannot flush on its own): as good as a clean run.
      ++tolerated[p.kind];
      for (std::string& q : Check(spool, before, after, End::kComplete)) problems.push_back(q);
      if (!(after.dest == reference.dest)) {
        problems.push_back("the run ended well but delivered otherwise");
      }
    } else {
      problems.push_back("exit status " + std::to_string(o.exit_status) + ", signal " +
                         std::to_string(o.signal) + ": " + o.out);
    }
    for (const std::string& q : problems) failures.push_back(fault + ": " + q);
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " problems:\n" << Join(failures);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream summary;
  summary << c.name << ": " << points.size() << " host calls failed (" << stopped << " error stops";
  for (const auto& [kind, n] : tolerated) summary << ", " << n << " " << kind << " done without";
  summary << ") in " << seconds << " s, stride " << SweepStride();
  std::cout << "[ sweep    ] " << summary.str() << "\n";
  RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(
    AllHostCalls, HostFaultSweep,
    ::testing::Values(Case{"Rename", Way::kRename, ""}, Case{"Copy", Way::kCopy, ""},
                      Case{"CopyByHiddenName", Way::kCopy, "tmpfile=EOPNOTSUPP,rename=EINVAL"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
