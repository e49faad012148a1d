// The host machine on a FUSE folder (bindfs), which refuses nameless files
// and the no-replace rename while hard links work: files are made under a
// hidden name and published by a link and an unlink, never replacing a name
// another process took meanwhile; the date and time set on a file reach it
// (bindfs takes no time at all when the access time is left out); nothing
// hidden is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/dos_time.h"
#include "dos/host/host_dos.h"
#include "host_fixture.h"
#include "support/fuse_folder.h"

namespace {

using dos::Handle;
using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

class HostFuse : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = drives_.Map('D', "d");
    fuse_ = std::make_unique<tw_test::FuseFolder>(beneath_.MakeDir("under"), d_);
    if (!fuse_->mounted()) GTEST_SKIP() << "no FUSE folder: " << fuse_->why_not();
    dos_ = MakeHostDos(drives_, d_);
  }
  void TearDown() override {
    dos_.reset();
    fuse_.reset();
  }
  std::vector<std::string> Hidden() const {
    std::vector<std::string> hidden;
    for (const std::string& name : tw_test::List(d_)) {
      if (name.starts_with(".tarnwick-")) hidden.push_back(name);
    }
    return hidden;
  }

  TempDrives beneath_;  // the folder below the mount, outside the drives
  TempDrives drives_;
  std::string d_;
  std::unique_ptr<tw_test::FuseFolder> fuse_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

TEST_F(HostFuse, AFileIsPublishedWholeByTheFallbackWithItsDateAndTime) {
  Handle h = 0;
  ASSERT_TRUE(dos_->create("D:\\MAIL.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(dos_->write(h, "whole mail", 10, done).ok());
  // Until the commit, the bytes are under a hidden name only.
  EXPECT_FALSE(tw_test::Exists(d_ + "/MAIL.MSG"));
  EXPECT_EQ(Hidden().size(), 1u);
  const uint16_t time = dos::PackTime(10, 20, 30);
  const uint16_t date = dos::PackDate(2021, 6, 15);
  ASSERT_TRUE(dos_->set_file_time(h, time, date).ok());
  ASSERT_TRUE(dos_->commit(h).ok());
  EXPECT_EQ(tw_test::ReadFile(d_ + "/MAIL.MSG"), "whole mail");
  EXPECT_TRUE(Hidden().empty());
  ASSERT_TRUE(dos_->close(h).ok());
  uint16_t got_time = 0;
  uint16_t got_date = 0;
  ASSERT_TRUE(dos_->open("D:\\MAIL.MSG", dos::kRead, h).ok());
  ASSERT_TRUE(dos_->get_file_time(h, got_time, got_date).ok());
  dos_->close(h);
  EXPECT_EQ(got_time, time);
  EXPECT_EQ(got_date, date);
  // The same on a file that had no byte yet when its time was set.
  ASSERT_TRUE(dos_->create("D:\\EMPTY.MSG", 0, h).ok());
  ASSERT_TRUE(dos_->set_file_time(h, time, date).ok());
  ASSERT_TRUE(dos_->commit(h).ok());
  dos_->close(h);
  struct stat st;
  ASSERT_EQ(::stat((d_ + "/EMPTY.MSG").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  const tw_test::FileTime mail_time = tw_test::MTime(d_ + "/MAIL.MSG");
  EXPECT_EQ(tw_test::MTime(d_ + "/EMPTY.MSG"), mail_time);
}

TEST_F(HostFuse, ANameTakenMeanwhileIsNeverReplaced) {
  Handle h = 0;
  ASSERT_TRUE(dos_->create("D:\\MAIL.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(dos_->write(h, "ours", 4, done).ok());
  tw_test::WriteFile(d_ + "/MAIL.MSG", "theirs");
  const dos::Status s = dos_->commit(h);
  EXPECT_EQ(s.code, dos::kAccessDenied);
  EXPECT_EQ(dos_->extended_error(), dos::kExtFileExists);
  dos_->close(h);
  EXPECT_EQ(tw_test::ReadFile(d_ + "/MAIL.MSG"), "theirs");
  dos_.reset();
  EXPECT_TRUE(Hidden().empty());
}

}  // namespace
