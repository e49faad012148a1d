// Holds and the liveness of hidden bodies that reach past this kernel: a
// folder is held through a lock on a hidden file in it, which a shared file
// system carries to its other clients, and a hidden body goes only where
// its maker is proved gone, by its lock, not by this host's process table
// (a run in another PID namespace or on another host).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "reliability/other_runs.h"
#include "reliability/sweep_tree.h"
#include "support/fuse_folder.h"

namespace reliability {
namespace {

Launch RunOf(const Tree& tree) {
  Launch l;
  l.binary = ProgramBinary();
  l.args = {"C:\\IN", "C:\\OUT"};
  l.cwd = tree.Path("c/work");
  return l;
}

TEST(Holds, AFolderLockedThroughItsHoldFileIsRefusedAndLeftAsItIs) {
  Tree tree;
  for (const char* dir : {"c/in", "c/out", "c/work"}) tree.MakeDir(dir);
  tree.Write("c/in/0000000A.MSG", "a mail\n");
  LockHolder other(tree.Path("c/out/.tarnwick-hold"));
  ASSERT_TRUE(other.locked());
  const Outcome o = tree.Run(RunOf(tree));
  EXPECT_EQ(o.exit_status, 255) << o.out;
  EXPECT_TRUE(tree.Exists("c/in/0000000A.MSG"));
  EXPECT_FALSE(tree.Exists("c/out/0000000A.MSG"));
  EXPECT_TRUE(tree.Exists("c/out/.tarnwick-hold")) << "the other run's hold file stays";
}

TEST(Holds, TheHoldFileGoesWithTheRunAndOneAKillLeftIsTakenOver) {
  Tree tree;
  for (const char* dir : {"c/in", "c/out", "c/work"}) tree.MakeDir(dir);
  tree.Write("c/in/0000000A.MSG", "a mail\n");
  tree.Write("c/out/.tarnwick-hold", "");  // a killed run's, no lock on it
  const Outcome o = tree.Run(RunOf(tree));
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(tree.Read("c/out/0000000A.MSG"), "a mail\n");
  EXPECT_FALSE(tree.Exists("c/out/.tarnwick-hold"));
  EXPECT_FALSE(tree.Exists("c/in/.tarnwick-hold"));
}

TEST(Holds, AHiddenBodyGoesOnlyWhenItsMakerIsProvedGone) {
  const std::string boot = BootDigits();
  if (boot.empty()) GTEST_SKIP() << "no boot id to tell this host by";
  Tree tree;
  for (const char* dir : {"c/in", "c/out", "c/work"}) tree.MakeDir(dir);
  tree.Write("c/in/0000000A.MSG", "a mail\n");
  const std::string other_host = "0123456789ab.4242.777";
  const std::string this_host_gone = boot + ".999999.1";
  // A run in another PID namespace: this host's boot, a pid whose start
  // here does not match, but alive: it holds its body's lock.
  const std::string other_namespace = boot + "." + std::to_string(::getpid()) + ".1";
  const std::string live_remote = ".tarnwick-" + other_host + "-1.tmp";
  const std::string left_remote = ".tarnwick-" + other_host + "-2.tmp";
  const std::string left_here = ".tarnwick-" + this_host_gone + "-3.tmp";
  const std::string live_namespace = ".tarnwick-" + other_namespace + "-4.tmp";
  for (const std::string& name : {left_remote, left_here}) tree.Write("c/out/" + name, "part");
  LockHolder remote(tree.Path("c/out/" + live_remote));
  LockHolder contained(tree.Path("c/out/" + live_namespace));
  ASSERT_TRUE(remote.locked() && contained.locked());

  const Outcome o = tree.Run(RunOf(tree));
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_TRUE(tree.Exists("c/out/" + live_remote));
  EXPECT_TRUE(tree.Exists("c/out/" + live_namespace));
  EXPECT_FALSE(tree.Exists("c/out/" + left_remote));
  EXPECT_FALSE(tree.Exists("c/out/" + left_here));
}

}  // namespace
}  // namespace reliability

namespace reliability {
namespace {

// On a FUSE folder whose locks stay in this kernel (bindfs), a free lock
// proves nothing of another host's run: its body stays. A body of this
// host whose maker is gone still goes.
TEST(Holds, OnAFolderWhoseLocksDoNotReachOtherHostsTheirBodiesStay) {
  const std::string boot = BootDigits();
  if (boot.empty()) GTEST_SKIP() << "no boot id to tell this host by";
  Tree tree;
  for (const char* dir : {"u/out", "c/in", "c/spool", "c/work"}) tree.MakeDir(dir);
  tw_test::FuseFolder fuse(tree.Path("u"), tree.Path("c/spool"));
  if (!fuse.mounted()) GTEST_SKIP() << "no FUSE folder: " << fuse.why_not();
  tree.Write("c/in/0000000A.MSG", "a mail\n");
  const std::string left_remote = ".tarnwick-0123456789ab.4242.777-1.tmp";
  const std::string left_here = ".tarnwick-" + boot + ".999999.1-2.tmp";
  for (const std::string& name : {left_remote, left_here}) tree.Write("u/out/" + name, "part");

  Launch l = RunOf(tree);
  l.args = {"C:\\IN", "E:\\OUT"};  // copied: E: is the FUSE folder
  l.extra_env = {"TARNWICK_DRIVE_E=" + tree.Path("c/spool"), "TARNWICK_SETTLE=0"};
  const Outcome o = tree.Run(l);
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(tree.Read("u/out/0000000A.MSG"), "a mail\n");
  EXPECT_TRUE(tree.Exists("u/out/" + left_remote)) << "another host's body was taken away";
  EXPECT_FALSE(tree.Exists("u/out/" + left_here));
}

}  // namespace
}  // namespace reliability
