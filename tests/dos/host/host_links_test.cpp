// Names that are host links: an open for reading takes what the link names,
// the machine never writes through one (an open that may write and a create
// are refused as access denied, the target untouched), a search sees
// ordinary files only, delete takes the link itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/host/host_dos.h"
#include "host_fixture.h"

namespace {

using dos::Handle;
using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

class HostLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    tw_test::WriteFile(c_ + "/plain.txt", "plain");
    tw_test::WriteFile(c_ + "/ro.txt", "ro");
    tw_test::SetReadOnly(c_ + "/ro.txt", true);
    drives_.MakeDir("c/sub");
    Link("plain.txt", "toplain.txt");
    Link("ro.txt", "toro.txt");
    Link("sub", "tosub.txt");
    Link("nowhere", "tonone.txt");
    dos_ = MakeHostDos(drives_, c_);
  }
  void Link(const char* target, const char* name) {
    ASSERT_EQ(::symlink(target, (c_ + "/" + name).c_str()), 0);
  }
  uint16_t Open(const std::string& path, uint8_t access) {
    Handle h = 0;
    dos::Status s = dos_->open(path, access, h);
    if (!s.ok()) return s.code;
    dos_->close(h);
    return 0;
  }

  TempDrives drives_;
  std::string c_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

TEST_F(HostLinks, OpenReadsThroughALinkAndNeverWritesThroughOne) {
  struct Case {
    const char* path;
    uint8_t access;
    uint16_t code;
  };
  const Case cases[] = {
      {"C:\\TOPLAIN.TXT", dos::kRead, 0},
      {"C:\\TOPLAIN.TXT", dos::kReadWrite, dos::kAccessDenied},
      {"C:\\TOPLAIN.TXT", dos::kWrite, dos::kAccessDenied},
      {"C:\\TORO.TXT", dos::kRead, 0},
      {"C:\\TORO.TXT", dos::kWrite, dos::kAccessDenied},
      {"C:\\TOSUB.TXT", dos::kRead, dos::kAccessDenied},
      {"C:\\TONONE.TXT", dos::kRead, dos::kFileNotFound},
      {"C:\\TONONE.TXT", dos::kWrite, dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.path, c.access), c.code) << c.path << " access " << int{c.access};
  }
  // What an open for reading gives is the target's bytes.
  Handle h = 0;
  ASSERT_TRUE(dos_->open("C:\\TOPLAIN.TXT", dos::kRead, h).ok());
  char buf[16] = {};
  size_t done = 0;
  ASSERT_TRUE(dos_->read(h, buf, sizeof buf, done).ok());
  EXPECT_EQ(std::string(buf, done), "plain");
  dos_->close(h);
  // A create under a link's name is refused too, a dangling link included
  // (an exclusive create would otherwise make its target).
  for (const char* path : {"C:\\TOPLAIN.TXT", "C:\\TONONE.TXT"}) {
    EXPECT_EQ(dos_->create(path, 0, h).code, dos::kAccessDenied) << path;
  }
  dos_.reset();
  EXPECT_EQ(tw_test::ReadFile(c_ + "/plain.txt"), "plain");
  EXPECT_EQ(tw_test::ReadFile(c_ + "/ro.txt"), "ro");
  EXPECT_FALSE(tw_test::Exists(c_ + "/nowhere"));
  EXPECT_EQ(tw_test::List(c_), (std::vector<std::string>{"plain.txt", "ro.txt", "sub", "tonone.txt",
                                                         "toplain.txt", "toro.txt", "tosub.txt"}));
}

TEST_F(HostLinks, SearchSeesNoLinkAndDeleteTakesTheLink) {
  dos::FindArea area;
  ASSERT_TRUE(dos_->find_first("C:\\RO.TXT", 0, area).ok());
  EXPECT_EQ(area.size, 2u);
  EXPECT_TRUE(area.attribute & dos::kAttrReadOnly);
  EXPECT_EQ(dos_->find_first("C:\\TORO.TXT", 0, area).code, dos::kFileNotFound);
  EXPECT_EQ(dos_->find_first("C:\\TOSUB.TXT", dos::kAttrDirectory, area).code, dos::kFileNotFound);
  ASSERT_TRUE(dos_->remove("C:\\TORO.TXT").ok());
  EXPECT_FALSE(tw_test::Exists(c_ + "/toro.txt"));
  EXPECT_EQ(tw_test::ReadFile(c_ + "/ro.txt"), "ro");
  EXPECT_EQ(dos_->remove("C:\\SUB").code, dos::kAccessDenied);
  EXPECT_EQ(dos_->remove("C:\\RO.TXT").code, dos::kAccessDenied);
}

}  // namespace
