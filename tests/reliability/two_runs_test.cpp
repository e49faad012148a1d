// Two runs started at once on one spool: each ends with a report and exit
// status 255, or finishes; nothing is lost, and a run after them moves what
// is left. Also two runs from two sources into one destination, whose name
// probes would otherwise take each other's new copies for free names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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
        Mail("c/in", name, i % 5 == 0 ? 30000 : 10 + i);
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
        Mail("c/in", name, i % 5 == 0 ? 30000 : 10 + i);
        Mail("c/in2", name, i % 5 == 1 ? 30000 : 20 + i);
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

}  // namespace
}  // namespace reliability
