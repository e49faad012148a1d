// The host machine's file services on temporary drives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dos/host/host_dos.h"
#include "support/temp_drives.h"

namespace {

using dos::Handle;
using dos::Status;
using tw_test::TempDrives;

// Checks HostDos on temporary drives from both sides: files made through DOS calls are compared
// with what stands on the host, and host files are opened by their DOS names. SetUp maps the
// drives before it builds the machine over them, and Read takes a file through open, read and
// close.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    d_ = drives_.Map('D', "d");
    dos_ = drives_.MakeDos(c_);
  }
  std::string Read(const std::string& path) {
    Handle h = 0;
    EXPECT_TRUE(dos_->open(path, dos::kRead, h).ok()) << path;
    // One read of at most 4096 bytes, then cut to the count returned; a longer file would come
    // back short.
    std::string out(4096, '\0');
    size_t done = 0;
    EXPECT_TRUE(dos_->read(h, out.data(), out.size(), done).ok());
    out.resize(done);
    dos_->close(h);
    return out;
  }

  TempDrives drives_;
  std::string c_, d_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

TEST_F(HostFiles, CreateWritesCapitalHostNameAndOpenFindsIt) {
  Handle h = 0;
  ASSERT_TRUE(dos_->create("C:\\NEW.TXT", 0, h).ok());
  EXPECT_GE(h, 5);
  size_t done = 0;
  ASSERT_TRUE(dos_->write(h, "hello", 5, done).ok());
  EXPECT_EQ(done, 5u);
  ASSERT_TRUE(dos_->close(h).ok());
  EXPECT_EQ(TempDrives::ReadFile(c_ + "/NEW.TXT"), "hello");
  EXPECT_EQ(Read("C:\\NEW.TXT"), "hello");
  EXPECT_EQ(Read("C:/NEW.TXT"), "hello");
}

TEST_F(HostFiles, SmallLetterHostNamesAreFoundThroughTheirDosForm) {
  drives_.MakeDir("c/spool/in");
  TempDrives::WriteFile(c_ + "/spool/in/0000012a.msg", "mail");
  // Nine letters and no dot: the first eight make the name and the ninth the extension, hence
  // ALEXANDE.R below.
  TempDrives::WriteFile(c_ + "/spool/in/alexander", "long");
  EXPECT_EQ(Read("C:\\SPOOL\\IN\\0000012A.MSG"), "mail");
  EXPECT_EQ(Read("C:\\SPOOL\\IN\\ALEXANDE.R"), "long");
  Handle h = 0;
  EXPECT_EQ(dos_->open("C:\\SPOOL\\OUT\\X", dos::kRead, h).code, dos::kPathNotFound);
  EXPECT_EQ(dos_->open("C:\\SPOOL\\\\IN\\0000012A.MSG", dos::kRead, h).code, dos::kPathNotFound);
}

TEST_F(HostFiles, WriteAtPointerAndZeroByteWriteCuts) {
  TempDrives::WriteFile(c_ + "/F.BIN", "0123456789");
  Handle h = 0;
  ASSERT_TRUE(dos_->open("C:\\F.BIN", dos::kReadWrite, h).ok());
  size_t done = 0;
  ASSERT_TRUE(dos_->write(h, "abc", 3, done).ok());
  uint32_t pos = 0;
  ASSERT_TRUE(dos_->seek(h, 0, dos::kFromEnd, pos).ok());
  EXPECT_EQ(pos, 10u);
  ASSERT_TRUE(dos_->seek(h, 5, dos::kFromStart, pos).ok());
  // A write of no bytes sets the length to the pointer. The file held abc3456789, still 10 bytes;
  // cut at 5 it is abc34.
  ASSERT_TRUE(dos_->write(h, "", 0, done).ok());
  dos_->close(h);
  EXPECT_EQ(TempDrives::ReadFile(c_ + "/F.BIN"), "abc34");
}

}  // namespace
