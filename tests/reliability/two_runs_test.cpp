// Two runs started at once on one spool: each ends with a report and exit
// status 255, or finishes; nothing is lost, and a run after them moves what
// is left. Also two runs from two sources into one destination, whose name
// probes would otherwise take each other's new copies for free names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "reliability/invariant.h"
#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

constexpr int64_t kBase = 1700000000;

struct WayCase {
  const char* dos;   // destination as typed
  const char* host;  // its folder
};
constexpr WayCase kWays[] = {{"C:\\OUT", "c/out"}, {"D:\\OUT", "d/out"}};

class TwoRuns : public ::testing::Test {
 protected:
  void Mail(const std::string& folder, const std::string& name, size_t size) {
    const int n = static_cast<int>(originals.size()) + 1;
    Entry e{std::string(size, static_cast<char>('a' + n % 26)), kBase + n * 60, 1000L * n};
    e.bytes[0] = static_cast<char>(n);
    tree.Write(folder + "/" + name, e.bytes, e.sec, e.nsec);
    originals.emplace(folder + "/" + name, std::move(e));
  }
  void Fresh(const std::string& dest) {
    for (const char* d : {"c/in", "c/in2", "c/work", "c/work2"}) {
      std::filesystem::remove_all(tree.Path(d));
      tree.MakeDir(d);
    }
    std::filesystem::remove_all(tree.Path(dest));
    tree.MakeDir(dest);
    originals.clear();
  }
  // Every original whole (bytes and time) where it was or in `dest`.
  void ExpectNothingLost(const std::string& dest) const {
    const Folder out = tree.Snapshot(dest);
    for (const auto& [path, o] : originals) {
      const size_t slash = path.rfind('/');
      const Folder source = tree.Snapshot(path.substr(0, slash));
      auto it = source.find(path.substr(slash + 1));
      bool whole = it != source.end() && it->second == o;
      for (const auto& [n, e] : out) whole = whole || e == o;
      EXPECT_TRUE(whole) << "lost: " << path;
    }
  }
  static void ExpectClearEnd(const Outcome& o) {
    EXPECT_EQ(o.signal, 0);
    EXPECT_TRUE(o.exit_status == 0 ||
                (o.exit_status == 255 &&
                 (HasReportLine(o.out) || o.out.find("nothing moved") != std::string::npos)))
        << "exit status " << o.exit_status << ":\n"
        << o.out;
  }
  Launch Run(const std::string& from, const std::string& to, const std::string& cwd) const {
    Launch l;
    l.binary = ProgramBinary();
    l.args = {from, to, "*", "YES"};
    l.cwd = tree.Path(cwd);
    return l;
  }

  Tree tree;
  Folder originals;  // by path below the tree
};

// Two runs started at once on one spool (one working folder, so one list
// file too): each ends clearly, nothing is lost, and a run after them moves
// what is left.
TEST_F(TwoRuns, AtOnceOnOneSpoolLoseNothing) {
  for (const WayCase& w : kWays) {
    for (int round = 0; round < 15; ++round) {
      SCOPED_TRACE(std::string(w.dos) + " round " + std::to_string(round));
      Fresh(w.host);
      for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X.MSG", 0x100 + i);
        Mail("c/in", name, i % 5 == 0 ? 30000 : static_cast<size_t>(10 + i));
      }
      const Launch l = Run("C:\\IN", w.dos, "c/work");
      const int a = tree.Start(l, ".a");
      const int b = tree.Start(l, ".b");
      const Outcome oa = tree.Wait(a, ".a");
      const Outcome ob = tree.Wait(b, ".b");
      ExpectClearEnd(oa);
      ExpectClearEnd(ob);
      ExpectNothingLost(w.host);
      const Outcome after = tree.Run(Run("C:\\IN", w.dos, "c/work"));
      EXPECT_EQ(after.exit_status, 0) << after.out;
      ExpectNothingLost(w.host);
      EXPECT_TRUE(tree.Snapshot("c/in").empty());
      if (HasFailure()) return;
    }
  }
}

TEST_F(TwoRuns, FromTwoSourcesIntoOneDestinationLoseNothing) {
  for (const WayCase& w : kWays) {
    for (int round = 0; round < 15; ++round) {
      SCOPED_TRACE(std::string(w.dos) + " round " + std::to_string(round));
      Fresh(w.host);
      // The same names in both sources, so both runs probe the same names.
      for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X.MSG", 0x100 + i);
        Mail("c/in", name, i % 5 == 0 ? 30000 : static_cast<size_t>(10 + i));
        Mail("c/in2", name, i % 5 == 1 ? 30000 : static_cast<size_t>(20 + i));
      }
      const int a = tree.Start(Run("C:\\IN", w.dos, "c/work"), ".a");
      const int b = tree.Start(Run("C:\\IN2", w.dos, "c/work2"), ".b");
      ExpectClearEnd(tree.Wait(a, ".a"));
      ExpectClearEnd(tree.Wait(b, ".b"));
      ExpectNothingLost(w.host);
      if (HasFailure()) return;
    }
  }
}

// While another run holds the source or the destination, a run is refused
// before anything is listed or moved; once it is gone, the run goes ahead.
TEST_F(TwoRuns, FolderHeldByAnotherRunIsRefused) {
  for (const char* held : {"c/in", "d/out"}) {
    SCOPED_TRACE(held);
    Fresh("d/out");
    Mail("c/in", "0000000A.MSG", 100);
    const int fd = open(tree.Path(held).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Outcome o = tree.Run(Run("C:\\IN", "D:\\OUT", "c/work"));
    EXPECT_EQ(o.exit_status, 255) << o.out;
    EXPECT_NE(o.out.find("Another run is moving files of these folders: nothing moved."),
              std::string::npos)
        << o.out;
    EXPECT_TRUE(tree.Exists("c/in/0000000A.MSG"));
    EXPECT_FALSE(tree.Exists("c/work/BROSKETT.DAT"));
    close(fd);
    o = tree.Run(Run("C:\\IN", "D:\\OUT", "c/work"));
    EXPECT_EQ(o.exit_status, 0) << o.out;
    ExpectNothingLost("d/out");
  }
}

// While another run holds the working folder (the list file and the log),
// a run on other folders is refused before anything is listed or moved.
TEST_F(TwoRuns, WorkingFolderHeldByAnotherRunIsRefused) {
  Fresh("d/out");
  Mail("c/in", "0000000A.MSG", 100);
  tree.Write("c/work/BROSKETT.DAT", "the other run's list\r\n");
  const int fd = open(tree.Path("c/work").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const Outcome o = tree.Run(Run("C:\\IN", "D:\\OUT", "c/work"));
  close(fd);
  EXPECT_EQ(o.exit_status, 255) << o.out;
  const std::string sentence =
      "Another run works in this working folder (its list file and log): nothing moved.";
  EXPECT_NE(o.out.find(sentence + "\r\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("tarnwick: " + sentence + "\n"), std::string::npos) << o.out;
  EXPECT_TRUE(tree.Exists("c/in/0000000A.MSG"));
  EXPECT_EQ(tree.Read("c/work/BROSKETT.DAT"), "the other run's list\r\n");
  EXPECT_FALSE(tree.Exists("c/work/TARNWICK.LOG"));
}

// A second run started from the working folder of a run under way, on other
// folders, is refused and leaves the first whole: the first ends with
// status 0, its log has its last line and its list file goes. The first is
// held in its listing by an interpreter of its own until the second is done.
TEST_F(TwoRuns, SecondRunFromOneWorkingFolderLeavesTheFirstWhole) {
  Fresh("d/out");
  tree.MakeDir("d/out2");
  tree.MakeDir("c/bin");
  Mail("c/in", "0000000A.MSG", 100);
  Mail("c/in2", "0000000B.MSG", 100);
  const std::string started = tree.Path("started");
  const std::string go = tree.Path("go");
  tree.Write("c/bin/lister", "#!/bin/sh\nprintf '0000000A.MSG\\r\\n' > BROSKETT.DAT\n: > '" +
                                 started + "'\nn=0\nwhile [ ! -e '" + go +
                                 "' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n");
  ASSERT_EQ(chmod(tree.Path("c/bin/lister").c_str(), 0755), 0);
  Launch first = Run("C:\\IN", "D:\\OUT", "c/work");
  first.extra_env = {"COMSPEC=C:\\BIN\\LISTER"};
  const int a = tree.Start(first, ".a");
  for (int n = 0; n < 600 && !tree.Exists("started"); ++n) usleep(100000);
  ASSERT_TRUE(tree.Exists("started"));

  const Outcome second = tree.Run(Run("C:\\IN2", "D:\\OUT2", "c/work"));
  tree.Write("go", "");
  const Outcome o = tree.Wait(a, ".a");

  EXPECT_EQ(second.exit_status, 255) << second.out;
  EXPECT_NE(second.out.find("Another run works in this working folder"), std::string::npos)
      << second.out;
  EXPECT_TRUE(tree.Exists("c/in2/0000000B.MSG"));
  EXPECT_TRUE(tree.Snapshot("d/out2").empty());
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_FALSE(tree.Exists("c/work/BROSKETT.DAT"));
  const std::string log = tree.Read("c/work/TARNWICK.LOG");
  EXPECT_NE(log.find("Moved C:\\IN\\0000000A.MSG to D:\\OUT\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Nothing left to move\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("IN2"), std::string::npos) << log;
  ExpectNothingLost("d/out");
}

}  // namespace
}  // namespace reliability
