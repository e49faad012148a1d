// Folders on the way to a file: resolved once per run and held, so that a
// folder another process makes later under a name that would win does not
// take the run's files; and checked before each delivery, so that a folder
// renamed or replaced during the run is resolved again and never receives a
// file meant for its successor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dos/host/host_dos.h"
#include "host_fixture.h"

namespace {

using dos::Handle;
using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

class HostFolderLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    drives_.MakeDir("c/spool/out");
    dos_ = MakeHostDos(drives_, c_);
    // The folder is resolved and held now.
    EXPECT_EQ(Deliver("C:\\SPOOL\\OUT\\FIRST.TXT"), 0);
    EXPECT_TRUE(At("spool/out/FIRST.TXT"));
  }
  // Lets the folders' stamps age past the clock tick.
  static void Age() { ::usleep(30'000); }
  // A file with content, created, written and closed (which publishes it):
  // 0, or the code of the first call that failed.
  uint16_t Deliver(const std::string& path) {
    Handle h = 0;
    dos::Status s = dos_->create(path, 0, h);
    if (!s.ok()) return s.code;
    size_t done = 0;
    s = dos_->write(h, path.data(), path.size(), done);
    const dos::Status closed = dos_->close(h);
    if (!s.ok()) return s.code;
    return closed.ok() ? 0 : closed.code;
  }
  bool At(const std::string& host_path) { return tw_test::Exists(c_ + "/" + host_path); }
  // The files of a host folder below C:, none when it is not there.
  std::vector<std::string> Files(const std::string& folder) {
    struct stat st;
    const std::string path = c_ + "/" + folder;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return tw_test::List(path);
  }

  TempDrives drives_;
  std::string c_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

// "Out" sorts before "out" and an exact "OUT" beats both, but the run holds
// the folder it resolved first; the next run resolves afresh.
TEST_F(HostFolderLookup, ALaterFolderThatWouldWinTheNameTakesNothing) {
  int n = 0;
  for (const char* make : {"Out", "OUT"}) {
    ASSERT_EQ(::mkdir((c_ + "/spool/" + make).c_str(), 0755), 0);
    for (bool aged : {false, true}) {
      if (aged) Age();
      char name[32];
      std::snprintf(name, sizeof name, "F%d.TXT", ++n);
      EXPECT_EQ(Deliver(std::string("C:\\SPOOL\\OUT\\") + name), 0) << name;
      EXPECT_TRUE(At(std::string("spool/out/") + name)) << name;
    }
  }
  EXPECT_TRUE(Files("spool/Out").empty());
  EXPECT_TRUE(Files("spool/OUT").empty());
  dos_ = MakeHostDos(drives_, c_);
  EXPECT_EQ(Deliver("C:\\SPOOL\\OUT\\NEXT.TXT"), 0);
  EXPECT_TRUE(At("spool/OUT/NEXT.TXT"));
}

// The held folder renamed away or replaced during the run, before the file
// was created or while it was open: the file goes where the path leads now,
// or nowhere (path not found) when it leads to no folder; never into the
// folder that went away.
TEST_F(HostFolderLookup, AFolderRenamedAwayNeverReceivesAFileMeantForItsSuccessor) {
  struct Case {
    const char* name;
    const char* successor;  // what another process puts under spool/out's name
    uint16_t code;          // the delivery's code
    const char* lands;      // the host folder the file lands in, when delivered
  };
  const Case cases[] = {
      {"a new folder of the same name", "dir:out", 0, "spool/out"},
      {"a folder of another case", "dir:Out", 0, "spool/Out"},
      {"nothing", "", dos::kPathNotFound, nullptr},
      {"a file of the name", "file:out", dos::kPathNotFound, nullptr},
      {"a link to a new folder", "link:fresh", 0, "spool/fresh"},
      {"a link to nothing", "link:nowhere", dos::kPathNotFound, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (bool while_open : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (while_open ? ", while the file is open" : ""));
      dos_.reset();
      drives_.Clear();
      drives_.MakeDir("c/spool/out");
      dos_ = MakeHostDos(drives_, c_);
      ASSERT_EQ(Deliver("C:\\SPOOL\\OUT\\FIRST.TXT"), 0);
      char name[32];
      std::snprintf(name, sizeof name, "F%d.TXT", ++n);
      const std::string path = std::string("C:\\SPOOL\\OUT\\") + name;
      Handle h = 0;
      if (while_open) {
        ASSERT_TRUE(dos_->create(path, 0, h).ok());
        size_t done = 0;
        ASSERT_TRUE(dos_->write(h, "mail", 4, done).ok());
      }
      ASSERT_EQ(::rename((c_ + "/spool/out").c_str(), (c_ + "/spool/away").c_str()), 0);
      const std::string what(c.successor);
      const std::string rest = what.substr(what.find(':') + 1);
      if (what.rfind("dir:", 0) == 0) {
        ASSERT_EQ(::mkdir((c_ + "/spool/" + rest).c_str(), 0755), 0);
      } else if (what.rfind("file:", 0) == 0) {
        tw_test::WriteFile(c_ + "/spool/" + rest, "a file");
      } else if (what.rfind("link:", 0) == 0) {
        if (rest == "fresh") {
          ASSERT_EQ(::mkdir((c_ + "/spool/fresh").c_str(), 0755), 0);
        }
        ASSERT_EQ(::symlink(rest.c_str(), (c_ + "/spool/out").c_str()), 0);
      }
      uint16_t code = 0;
      if (while_open) {
        const dos::Status closed = dos_->close(h);
        code = closed.ok() ? 0 : closed.code;
      } else {
        code = Deliver(path);
      }
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(Files("spool/away"), std::vector<std::string>{"FIRST.TXT"});
      if (c.lands) {
        EXPECT_TRUE(At(std::string(c.lands) + "/" + name)) << c.lands;
      }
      // The run goes on with the folder it found.
      dos_.reset();
      EXPECT_EQ(Files("spool/away"), std::vector<std::string>{"FIRST.TXT"});
    }
  }
}

TEST_F(HostFolderLookup, RenameBetweenFoldersGoesToTheHeldFolderOrItsSuccessor) {
  drives_.MakeDir("c/spool/in");
  tw_test::WriteFile(c_ + "/spool/in/a.msg", "mail");
  ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\A.MSG", "C:\\SPOOL\\OUT\\A.MSG").ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/out/A.MSG"), "mail");
  Age();
  // Another process makes a folder that would win the name: the held one
  // still takes the file.
  ASSERT_EQ(::mkdir((c_ + "/spool/Out").c_str(), 0755), 0);
  tw_test::WriteFile(c_ + "/spool/in/b.msg", "more");
  ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\B.MSG", "C:\\SPOOL\\OUT\\B.MSG").ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/out/B.MSG"), "more");
  EXPECT_TRUE(Files("spool/Out").empty());
  // And never onto a name that is there.
  tw_test::WriteFile(c_ + "/spool/in/b.msg", "again");
  EXPECT_EQ(dos_->rename("C:\\SPOOL\\IN\\B.MSG", "C:\\SPOOL\\OUT\\B.MSG").code, dos::kAccessDenied);
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/out/B.MSG"), "more");
  // The held folder renamed away: its successor under the name takes the
  // next file, the folder that went keeps what it had.
  ASSERT_EQ(::rename((c_ + "/spool/out").c_str(), (c_ + "/spool/old").c_str()), 0);
  tw_test::WriteFile(c_ + "/spool/in/c.msg", "last");
  ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\C.MSG", "C:\\SPOOL\\OUT\\C.MSG").ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/Out/C.MSG"), "last");
  EXPECT_EQ(Files("spool/old"), (std::vector<std::string>{"A.MSG", "B.MSG", "FIRST.TXT"}));
  // And the source folder the same way: a folder renamed away gives nothing
  // up that its successor does not hold.
  ASSERT_EQ(::rename((c_ + "/spool/in").c_str(), (c_ + "/spool/in.old").c_str()), 0);
  ASSERT_EQ(::mkdir((c_ + "/spool/in").c_str(), 0755), 0);
  EXPECT_EQ(dos_->rename("C:\\SPOOL\\IN\\B.MSG", "C:\\SPOOL\\OUT\\D.MSG").code, dos::kFileNotFound);
  EXPECT_EQ(Files("spool/in.old"), std::vector<std::string>{"b.msg"});
}

// A path named before its folder went, and named again after: the place the
// run kept for the text goes with the folder, and the file lands in the
// folder's successor, as a path never named before would.
TEST_F(HostFolderLookup, APathNamedAgainAfterItsFolderWentLeadsToTheSuccessor) {
  drives_.MakeDir("c/spool/in");
  tw_test::WriteFile(c_ + "/spool/in/a.msg", "mail");
  const std::string to = "C:\\SPOOL\\OUT\\A.MSG";
  Handle h = 0;
  EXPECT_EQ(dos_->open(to, dos::kRead, h).code, dos::kFileNotFound);
  EXPECT_EQ(dos_->open("C:\\SPOOL\\IN\\A.MSG", dos::kRead, h).code, 0);
  EXPECT_TRUE(dos_->close(h).ok());
  ASSERT_EQ(::rename((c_ + "/spool/out").c_str(), (c_ + "/spool/away").c_str()), 0);
  ASSERT_EQ(::mkdir((c_ + "/spool/out").c_str(), 0755), 0);
  ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\A.MSG", to).ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/out/A.MSG"), "mail");
  EXPECT_EQ(Deliver("C:\\SPOOL\\OUT\\FIRST.TXT"), 0);
  EXPECT_EQ(Files("spool/out"), (std::vector<std::string>{"A.MSG", "FIRST.TXT"}));
  EXPECT_EQ(Files("spool/away"), std::vector<std::string>{"FIRST.TXT"});
  // The source folder the same way: the name walked before finds nothing
  // in the folder that took the old one's place.
  ASSERT_EQ(::rename((c_ + "/spool/in").c_str(), (c_ + "/spool/in.old").c_str()), 0);
  ASSERT_EQ(::mkdir((c_ + "/spool/in").c_str(), 0755), 0);
  tw_test::WriteFile(c_ + "/spool/in.old/a.msg", "left");
  EXPECT_EQ(dos_->rename("C:\\SPOOL\\IN\\A.MSG", "C:\\SPOOL\\OUT\\B.MSG").code, dos::kFileNotFound);
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/in.old/a.msg"), "left");
}

// Another name in a folder walked before, named after the folder went: it
// leads to the folder's successor too, whether it is the name walked before
// or one never walked.
TEST_F(HostFolderLookup, ANameInAFolderWalkedBeforeItWentLeadsToTheSuccessor) {
  const struct {
    const char* walked;
    const char* to;
  } cases[] = {
      {"C:\\SPOOL\\OUT\\A.MSG", "C:\\SPOOL\\OUT\\A.MSG"},
      {"C:\\SPOOL\\OUT\\A.MSG", "C:\\SPOOL\\OUT\\B.MSG"},
      {"C:\\SPOOL\\OUT\\", "C:\\SPOOL\\OUT\\C.MSG"},
  };
  drives_.MakeDir("c/spool/in");
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string away = "spool/away" + std::to_string(round++);
    tw_test::WriteFile(c_ + "/spool/in/a.msg", "mail");
    Handle h = 0;
    // Walked, whatever it finds.
    if (dos_->open(c.walked, dos::kRead, h).ok()) {
      EXPECT_TRUE(dos_->close(h).ok());
    }
    ASSERT_EQ(::rename((c_ + "/spool/out").c_str(), (c_ + "/" + away).c_str()), 0);
    ASSERT_EQ(::mkdir((c_ + "/spool/out").c_str(), 0755), 0);
    ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\A.MSG", c.to).ok());
    const std::string name = std::string(c.to).substr(std::string(c.to).rfind('\\') + 1);
    EXPECT_EQ(Files("spool/out"), std::vector<std::string>{name});
    const std::vector<std::string> left = Files(away);
    EXPECT_EQ(std::count(left.begin(), left.end(), name), 0);
  }
}

}  // namespace
