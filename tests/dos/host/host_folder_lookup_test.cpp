// Folders on the way to a file, looked up through the listing of the folder
// above them: the folder that wins is the one on disk now, whatever another
// process did since the listing was read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The listings are read now and trusted once their folders have aged.
    EXPECT_EQ(Create("C:\\SPOOL\\OUT\\FIRST.TXT"), 0);
    Age();
  }
  // Lets the folders' stamps age past the clock tick.
  static void Age() { ::usleep(30'000); }
  // 0, or the code the create failed with.
  uint16_t Create(const std::string& path) {
    Handle h = 0;
    dos::Status s = dos_->create(path, 0, h);
    if (!s.ok()) return s.code;
    dos_->close(h);
    return 0;
  }
  bool At(const std::string& host_path) { return tw_test::Exists(c_ + "/" + host_path); }

  TempDrives drives_;
  std::string c_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

TEST_F(HostFolderLookup, TheFolderThatWinsNowTakesTheFile) {
  struct Step {
    const char* make;   // folder another process makes under spool/ first
    const char* where;  // host folder that the new file must land in
  };
  // "Out" sorts before "out"; an exact "OUT" beats both.
  const Step steps[] = {{"", "spool/out"}, {"Out", "spool/Out"}, {"OUT", "spool/OUT"}};
  int n = 0;
  for (const Step& step : steps) {
    if (*step.make) {
      ASSERT_EQ(::mkdir((c_ + "/spool/" + step.make).c_str(), 0755), 0);
    }
    for (bool aged : {false, true}) {
      if (aged) Age();
      char name[32];
      std::snprintf(name, sizeof name, "F%d.TXT", ++n);
      std::string path = "C:\\SPOOL\\OUT\\";
      path += name;
      std::string host = step.where;
      host += '/';
      host += name;
      EXPECT_EQ(Create(path), 0) << host;
      EXPECT_TRUE(At(host)) << host;
    }
  }
  // Gone again: the next one down wins.
  for (const char* dir : {"Out", "OUT"}) {
    const std::string folder = c_ + "/spool/" + dir;
    for (const std::string& f : tw_test::List(folder)) ::unlink((folder + "/" + f).c_str());
    ASSERT_EQ(::rmdir(folder.c_str()), 0) << dir;
  }
  EXPECT_EQ(Create("C:\\SPOOL\\OUT\\LAST.TXT"), 0);
  EXPECT_TRUE(At("spool/out/LAST.TXT"));
}

TEST_F(HostFolderLookup, AFolderTakenAwayOrMadeAFileIsNoFolder) {
  ASSERT_EQ(::rename((c_ + "/spool/out").c_str(), (c_ + "/spool/away").c_str()), 0);
  EXPECT_EQ(Create("C:\\SPOOL\\OUT\\X.TXT"), dos::kPathNotFound);
  Age();
  tw_test::WriteFile(c_ + "/spool/out", "a file");
  EXPECT_EQ(Create("C:\\SPOOL\\OUT\\X.TXT"), dos::kPathNotFound);
  Age();
  // A link to a folder is that folder; a link to nothing is no folder.
  ::unlink((c_ + "/spool/out").c_str());
  ASSERT_EQ(::symlink("away", (c_ + "/spool/out").c_str()), 0);
  EXPECT_EQ(Create("C:\\SPOOL\\OUT\\Y.TXT"), 0);
  EXPECT_TRUE(At("spool/away/Y.TXT"));
  Age();
  ::unlink((c_ + "/spool/out").c_str());
  ASSERT_EQ(::symlink("nowhere", (c_ + "/spool/out").c_str()), 0);
  EXPECT_EQ(Create("C:\\SPOOL\\OUT\\Z.TXT"), dos::kPathNotFound);
}

TEST_F(HostFolderLookup, RenameBetweenFoldersSeesBothAsTheyAre) {
  drives_.MakeDir("c/spool/in");
  tw_test::WriteFile(c_ + "/spool/in/a.msg", "mail");
  ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\A.MSG", "C:\\SPOOL\\OUT\\A.MSG").ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/out/A.MSG"), "mail");
  Age();
  // Another process puts a folder that wins in place of the target.
  ASSERT_EQ(::mkdir((c_ + "/spool/Out").c_str(), 0755), 0);
  tw_test::WriteFile(c_ + "/spool/in/b.msg", "more");
  ASSERT_TRUE(dos_->rename("C:\\SPOOL\\IN\\B.MSG", "C:\\SPOOL\\OUT\\B.MSG").ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/Out/B.MSG"), "more");
  // And never onto a name that is there.
  tw_test::WriteFile(c_ + "/spool/in/b.msg", "again");
  EXPECT_EQ(dos_->rename("C:\\SPOOL\\IN\\B.MSG", "C:\\SPOOL\\OUT\\B.MSG").code, dos::kAccessDenied);
  EXPECT_EQ(tw_test::ReadFile(c_ + "/spool/Out/B.MSG"), "more");
}

}  // namespace
