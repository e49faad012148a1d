// Bad input end to end, on the shipped program: folders that are files or
// that cannot be read or written, a listed file gone before its turn, one
// folder reached by two routes, names with bytes from 80h up, a list file
// that cannot be read. Each run ends with a report and
// exit status 255, or finishes; nothing is lost either way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "reliability/invariant.h"
#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

constexpr int64_t kBase = 1700000000;
constexpr int kNobody = 65534;

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("c/in");
    tree.MakeDir("c/out");
    tree.MakeDir("c/work");
    tree.MakeDir("d/out");
  }
  // A mail file in the source, remembered as an original.
  void Mail(const std::string& name, size_t size) {
    const int n = static_cast<int>(originals.size()) + 1;
    Entry e{tw_test::Pattern(size, static_cast<uint32_t>(n)), kBase + n * 60, 1000L * n};
    tree.Write("c/in/" + name, e.bytes, e.sec, e.nsec);
    originals.emplace(name, std::move(e));
  }
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              int uid = -1, const std::string& cwd = "c/work") const {
    Launch l;
    l.binary = ProgramBinary();
    l.args = args;
    l.cwd = tree.Path(cwd);
    l.extra_env = env;
    l.uid = uid;
    return tree.Run(l);
  }
  // Permission bits bind root only through another user: the tree is given
  // to that user and the run made as it. -1 when we are not root.
  int Unprivileged() const {
    if (geteuid() != 0) return -1;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root())) {
      lchown(e.path().c_str(), kNobody, kNobody);
    }
    lchown(tree.root().c_str(), kNobody, kNobody);
    return kNobody;
  }
  // Every original whole (bytes and time) in the source or in `dest`.
  void ExpectNothingLost(const std::string& dest) const {
    const Folder source = tree.Snapshot("c/in");
    const Folder out = tree.Snapshot(dest);
    for (const auto& [name, o] : originals) {
      bool whole = source.count(name) != 0 && source.at(name) == o;
      for (const auto& [n, e] : out) whole = whole || e == o;
      EXPECT_TRUE(whole) << "lost: " << name;
    }
  }
  static void ExpectClearEnd(const Outcome& o) {
    EXPECT_EQ(o.signal, 0);
    EXPECT_TRUE(o.exit_status == 0 || (o.exit_status == 255 && HasReportLine(o.out)))
        << "exit status " << o.exit_status << ":\n"
        << o.out;
  }
  static void ExpectReport(const Outcome& o, const std::string& text) {
    EXPECT_EQ(o.exit_status, 255) << o.out;
    EXPECT_NE(o.out.find(text), std::string::npos) << o.out;
  }

  Tree tree;
  Folder originals;
};

struct WayCase {
  const char* dos;   // destination as typed
  const char* host;  // its folder
};
constexpr WayCase kWays[] = {{"C:\\OUT", "c/out"}, {"D:\\OUT", "d/out"}};

TEST_F(BadInput, FolderThatIsAFile) {
  for (const WayCase& w : kWays) {
    SCOPED_TRACE(w.dos);
    Mail("0000000" + std::string(1, static_cast<char>('A' + originals.size())) + ".MSG", 20);
    // The destination a file.
    std::filesystem::remove_all(tree.Path(w.host));
    tree.Write(w.host, "not a folder", kBase, 0);
    Outcome o = Run({"C:\\IN", w.dos});
    ExpectReport(o, "Path not found");
    EXPECT_NE(o.out.find("is a file, not a folder"), std::string::npos) << o.out;
    EXPECT_EQ(tree.Read(w.host), "not a folder");
    ExpectNothingLost("c/out");
    std::filesystem::remove(tree.Path(w.host));
    tree.MakeDir(w.host);
  }
  // The source a file: nothing is listed, nothing is moved.
  tree.Write("c/file", "not a folder", kBase, 0);
  for (const WayCase& w : kWays) {
    const Outcome o = Run({"C:\\FILE", w.dos});
    ExpectClearEnd(o);
    EXPECT_EQ(tree.Read("c/file"), "not a folder");
    EXPECT_TRUE(tree.Snapshot(w.host).empty());
  }
  ExpectNothingLost("c/out");
}

TEST_F(BadInput, UnreadableSourceAndReadOnlyDestination) {
  Mail("0000000A.MSG", 20000);
  Mail("0000000B.MSG", 3);
  const int uid = Unprivileged();
  for (const WayCase& w : kWays) {
    SCOPED_TRACE(w.dos);
    // A source folder that cannot be read or searched.
    chmod(tree.Path("c/in").c_str(), 0);
    Outcome o = Run({"C:\\IN", w.dos}, {}, uid);
    chmod(tree.Path("c/in").c_str(), 0755);
    ExpectClearEnd(o);
    ExpectNothingLost(w.host);
    EXPECT_TRUE(tree.Snapshot(w.host).empty());

    // A destination that cannot be written.
    chmod(tree.Path(w.host).c_str(), 0555);
    o = Run({"C:\\IN", w.dos}, {}, uid);
    chmod(tree.Path(w.host).c_str(), 0755);
    ExpectReport(o, "Path/File access error");
    EXPECT_TRUE(tree.Snapshot(w.host).empty());
    EXPECT_EQ(tree.Snapshot("c/in").size(), 2u);
  }
  // And then everything moves.
  const Outcome o = Run({"C:\\IN", "D:\\OUT"}, {}, uid);
  EXPECT_EQ(o.exit_status, 0) << o.out;
  ExpectNothingLost("d/out");
  EXPECT_TRUE(tree.Snapshot("c/in").empty());
}

// A listed file gone before its turn: the interpreter named by COMSPEC
// lists a name that is not there, between two that are.
TEST_F(BadInput, ListedFileGoneBeforeItsTurn) {
  Mail("0000000A.MSG", 20000);
  Mail("0000000C.MSG", 5);
  tree.Write("c/lister",
             "#!/bin/sh\nprintf '0000000A.MSG\\r\\n0000000B.MSG\\r\\n0000000C.MSG\\r\\n' > "
             "BROSKETT.DAT\n",
             kBase, 0);
  chmod(tree.Path("c/lister").c_str(), 0755);
  for (const WayCase& w : kWays) {
    SCOPED_TRACE(w.dos);
    const Outcome o = Run({"C:\\IN", w.dos}, {"COMSPEC=C:\\LISTER"});
    ExpectReport(o, "File not found");
    ExpectNothingLost(w.host);
    // The one before it moved; the one after it waits; nothing empty was
    // made under the missing name.
    EXPECT_EQ(tree.Snapshot(w.host).count("0000000A.MSG"), 1u);
    EXPECT_TRUE(tree.Exists("c/in/0000000C.MSG"));
    EXPECT_FALSE(tree.Exists("c/in/0000000B.MSG"));
    EXPECT_FALSE(tree.Exists(std::string(w.host) + "/0000000B.MSG"));
    // Put back for the other path.
    if (!tree.Exists("c/in/0000000A.MSG")) {
      const Entry& a = originals.at("0000000A.MSG");
      tree.Write("c/in/0000000A.MSG", a.bytes, a.sec, a.nsec);
      std::filesystem::remove(tree.Path(std::string(w.host) + "/0000000A.MSG"));
    }
  }
}

TEST_F(BadInput, OneFolderByAnyRouteIsRefused) {
  Mail("0000000A.MSG", 100);
  Mail("0000000B.MSG", 0);
  std::filesystem::create_directory_symlink(tree.Path("c/in"), tree.Path("c/link"));
  std::filesystem::create_directory_symlink(tree.Path("c/in"), tree.Path("d/link"));
  const std::vector<std::string> env = {"TARNWICK_DRIVE_E=" + tree.Path("c")};
  struct Route {
    const char* from;
    const char* to;
    const char* cwd;
  };
  const Route routes[] = {
      {"C:\\IN", "C:\\IN", "c/work"},    {"C:\\IN", "c:\\in", "c/work"},
      {"C:\\IN", "C:\\IN\\", "c/work"},  {"C:\\IN\\", "C:\\IN", "c/work"},
      {"C:\\IN", "C:\\.\\IN", "c/work"}, {"C:\\IN", "C:\\OUT\\..\\IN", "c/work"},
      {"C:\\IN", "E:\\IN", "c/work"},    {"C:\\IN", "C:\\LINK", "c/work"},
      {"C:\\IN", "D:\\LINK", "c/work"},  {"C:\\IN", "IN", "c"},
      {"C:\\IN", "..\\IN", "c/work"},    {"IN", "E:\\IN", "c"},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(std::string(r.from) + " onto " + r.to);
    const Outcome o = Run({r.from, r.to}, env, -1, r.cwd);
    EXPECT_EQ(o.exit_status, 255) << o.out;
    EXPECT_NE(o.out.find("Source and destination are one folder: nothing moved."),
              std::string::npos)
        << o.out;
    EXPECT_TRUE(tree.Snapshot("c/in") == originals) << o.out;
  }
}

TEST_F(BadInput, NamesWithHighBytesMoveUnchanged) {
  Mail("\x80\x81\xFE.MSG", 300);
  Mail("\xE9T\xE9", 12000);
  Mail("\xFF", 1);
  for (const WayCase& w : kWays) {
    SCOPED_TRACE(w.dos);
    Outcome o = Run({"C:\\IN", w.dos});
    EXPECT_EQ(o.exit_status, 0) << o.out;
    EXPECT_TRUE(tree.Snapshot(w.host) == originals);
    EXPECT_TRUE(tree.Snapshot("c/in").empty());
    for (const auto& [name, e] : originals) {
      std::filesystem::rename(tree.Path(std::string(w.host) + "/" + name),
                              tree.Path("c/in/" + name));
    }
  }
}

TEST_F(BadInput, ListFileThatCannotBeRead) {
  Mail("0000000A.MSG", 100);
  const int uid = Unprivileged();
  // Written by the interpreter, then made unreadable.
  tree.Write("c/lister",
             "#!/bin/sh\nprintf '0000000A.MSG\\r\\n' > BROSKETT.DAT\nchmod 0 BROSKETT.DAT\n", kBase,
             0);
  chmod(tree.Path("c/lister").c_str(), 0755);
  if (uid >= 0)
    lchown(tree.Path("c/lister").c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid));
  for (const WayCase& w : kWays) {
    SCOPED_TRACE(w.dos);
    const Outcome o = Run({"C:\\IN", w.dos}, {"COMSPEC=C:\\LISTER"}, uid);
    ExpectClearEnd(o);
    EXPECT_EQ(o.exit_status, 255);
    ExpectNothingLost(w.host);
    std::filesystem::remove(tree.Path("c/work/BROSKETT.DAT"));
  }
  // A folder where the list file should be.
  tree.MakeDir("c/work/BROSKETT.DAT");
  for (const WayCase& w : kWays) {
    SCOPED_TRACE(w.dos);
    const Outcome o = Run({"C:\\IN", w.dos}, {}, uid);
    ExpectClearEnd(o);
    EXPECT_EQ(o.exit_status, 255);
    ExpectNothingLost(w.host);
  }
}

}  // namespace
}  // namespace reliability
