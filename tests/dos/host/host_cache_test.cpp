// The POSIX machine's disk cache where the host fails under it: a read that
// fails part way through a read-ahead fails the DOS read that needs the
// bytes there, as it did without the cache; a full disk or a failing write
// when gathered bytes go out fails that DOS write (short on a full disk) or
// the call that sent them out, and the file is never published; another
// process that begins to write a file read ahead stops the next read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "host_fixture.h"
#include "support/wait.h"

namespace {

using dos::Handle;
using dos::Status;
using tw_host_test::MakeHostDos;

constexpr size_t kBlock = 11766;

// The host's file is readable up to `g_readable` and fails with EIO there,
// as a disk with a bad sector does: a read that reaches it gives what lies
// before it, the next one the error.
off_t g_readable = 0;
ssize_t (*g_real_pread)(int, void*, size_t, off_t) = nullptr;
ssize_t BadSectorPread(int fd, void* buffer, size_t count, off_t at) {
  if (at >= g_readable) {
    errno = EIO;
    return -1;
  }
  return g_real_pread(fd, buffer, std::min(count, static_cast<size_t>(g_readable - at)), at);
}
// The same disk read into several pieces at once: the pieces filled in turn
// up to the bad sector.
ssize_t BadSectorPreadv(int fd, const iovec* pieces, int count, off_t at) {
  ssize_t total = 0;
  for (int i = 0; i < count; ++i) {
    const ssize_t n = BadSectorPread(fd, pieces[i].iov_base, pieces[i].iov_len, at + total);
    if (n < 0) return total ? total : -1;
    total += n;
    if (static_cast<size_t>(n) < pieces[i].iov_len) break;
  }
  return total;
}

// A disk with room for `g_room` bytes of a file, or one that fails every
// write with `g_write_error` (0: none).
off_t g_room = 0;
int g_write_error = 0;
ssize_t (*g_real_pwrite)(int, const void*, size_t, off_t) = nullptr;
ssize_t SmallDiskPwrite(int fd, const void* buffer, size_t count, off_t at) {
  if (g_write_error) {
    errno = g_write_error;
    return -1;
  }
  if (at >= g_room) {
    errno = ENOSPC;
    return -1;
  }
  return g_real_pwrite(fd, buffer, std::min(count, static_cast<size_t>(g_room - at)), at);
}

class HostCache : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    d_ = drives_.Map('D', "d");
    dos_ = MakeHostDos(drives_, c_);
    real_ = dos::host::Calls();
  }
  void TearDown() override { dos::host::Calls() = real_; }

  static std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
  }

  tw_test::TempDrives drives_;
  std::string c_, d_;
  std::unique_ptr<dos::host::HostDos> dos_;
  dos::host::HostCalls real_{};
};

TEST_F(HostCache, AReadFailingInAReadAheadFailsTheDosReadThatReachesIt) {
  // The source read in the copy's blocks: each read up to the bad offset
  // whole, the one that reaches it short with the bytes before it (an
  // error after the first byte ends a read short), the one after that
  // fails; one that begins at it fails at once.
  const std::string bytes = Pattern(300 * kBlock);
  tw_test::WriteFile(c_ + "/source.msg", bytes);
  struct Case {
    const char* what;
    off_t bad;
  };
  const Case cases[] = {
      {"in the first window", 10 * kBlock + 100},
      {"where a window ends, on a block's start", 89 * kBlock},
      {"in a later window, inside a block", 200 * kBlock + 5000},
      {"at the first byte", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_real_pread = real_.pread;
    g_readable = c.bad;
    dos::host::Calls().pread = &BadSectorPread;
    dos::host::Calls().preadv = &BadSectorPreadv;
    Handle h = 0;
    ASSERT_TRUE(dos_->open("C:\\SOURCE.MSG", dos::kRead, h).ok());
    std::string block(kBlock, '\0');
    const size_t whole = static_cast<size_t>(c.bad) / kBlock;
    for (size_t i = 0; i < whole; ++i) {
      size_t done = 0;
      ASSERT_TRUE(dos_->read(h, block.data(), kBlock, done).ok()) << "block " << i;
      ASSERT_EQ(done, kBlock) << "block " << i;
      ASSERT_TRUE(block == bytes.substr(i * kBlock, kBlock)) << "block " << i;
    }
    const size_t part = static_cast<size_t>(c.bad) % kBlock;
    size_t done = 0;
    if (part != 0) {
      ASSERT_TRUE(dos_->read(h, block.data(), kBlock, done).ok());
      ASSERT_EQ(done, part);
      EXPECT_TRUE(block.substr(0, part) == bytes.substr(whole * kBlock, part));
    }
    const Status failed = dos_->read(h, block.data(), kBlock, done);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(dos_->last_failure().doing, "read");
    EXPECT_EQ(dos_->last_failure().reason, std::strerror(EIO));
    dos::host::Calls() = real_;
    dos_->close(h);
  }
}

TEST_F(HostCache, GatheredBytesThatDoNotReachTheDiskAreNeverPublished) {
  // Blocks written to a copy, a full disk or a failing disk when the
  // gathered bytes go out, by the write that finds no room in the window
  // (89 blocks fit) or by the call after the writes that looks at the file.
  enum class By { kWrite, kDate, kCommit, kCommitCopy, kClose };
  struct Case {
    const char* what;
    size_t blocks;  // written before the call that sends them out
    By by;
    int error;  // 0: the disk is full after 20 blocks
  };
  const Case cases[] = {
      {"full, by the 90th write", 89, By::kWrite, 0},
      {"failing, by the 90th write", 89, By::kWrite, EIO},
      {"full, by setting the date", 30, By::kDate, 0},
      {"full, by the commit", 30, By::kCommit, 0},
      {"failing, by the commit", 30, By::kCommit, EIO},
      {"full, by the commit of a copy", 30, By::kCommitCopy, 0},
      {"full, by the close", 30, By::kClose, 0},
  };
  tw_test::WriteFile(c_ + "/source.msg", "the source");
  const std::string block = Pattern(kBlock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_real_pwrite = real_.pwrite;
    g_room = static_cast<off_t>(20 * kBlock);
    g_write_error = c.error;
    Handle source = 0;
    ASSERT_TRUE(dos_->open("C:\\SOURCE.MSG", dos::kRead, source).ok());
    Handle copy = 0;
    ASSERT_TRUE(dos_->create_new("D:\\COPY.MSG", 0, copy).ok());
    dos::host::Calls().pwrite = &SmallDiskPwrite;
    size_t done = 0;
    for (size_t i = 0; i < c.blocks; ++i) {
      ASSERT_TRUE(dos_->write(copy, block.data(), kBlock, done).ok()) << "block " << i;
      ASSERT_EQ(done, kBlock) << "block " << i;
    }
    const std::string reason = std::strerror(c.error ? c.error : ENOSPC);
    Status sent = Status::Ok();
    switch (c.by) {
      case By::kWrite:
        sent = dos_->write(copy, block.data(), kBlock, done);
        if (c.error == 0) {
          // A full disk is a short write, with success.
          EXPECT_TRUE(sent.ok());
          EXPECT_EQ(done, 0u);
          sent = Status::Fail(dos::kAccessDenied);
        }
        break;
      case By::kDate:
        sent = dos_->set_file_time(copy, 0, (40 << 9) | (1 << 5) | 1);
        break;
      case By::kCommit:
        sent = dos_->commit(copy);
        break;
      case By::kCommitCopy:
        sent = dos_->commit_copy(copy, source);
        break;
      case By::kClose:
        sent = dos_->close(copy);
        break;
    }
    EXPECT_FALSE(sent.ok());
    EXPECT_NE(dos_->last_failure().reason.find(reason), std::string::npos)
        << dos_->last_failure().reason;
    dos::host::Calls() = real_;
    // The file takes nothing more, and nothing publishes it.
    if (c.by != By::kClose) {
      EXPECT_EQ(dos_->write(copy, block.data(), kBlock, done).ok(), c.error == 0);
      EXPECT_EQ(done, 0u);
      EXPECT_FALSE(dos_->commit_copy(copy, source).ok());
      EXPECT_FALSE(dos_->commit(copy).ok());
      EXPECT_FALSE(dos_->close(copy).ok());
    }
    EXPECT_EQ(tw_test::List(d_), std::vector<std::string>{});
    ASSERT_TRUE(dos_->close(source).ok());
  }
}

TEST_F(HostCache, AFileCutByACreateIsNotReadFromWhatWasReadAhead) {
  tw_test::WriteFile(c_ + "/mail.msg", Pattern(100 * kBlock));
  Handle reader = 0;
  ASSERT_TRUE(dos_->open("C:\\MAIL.MSG", dos::kRead, reader).ok());
  std::string block(kBlock, '\0');
  size_t done = 0;
  ASSERT_TRUE(dos_->read(reader, block.data(), kBlock, done).ok());
  Handle cut = 0;
  ASSERT_TRUE(dos_->create("C:\\MAIL.MSG", 0, cut).ok());
  EXPECT_TRUE(dos_->read(reader, block.data(), kBlock, done).ok());
  EXPECT_EQ(done, 0u);
  dos_->close(cut);
  dos_->close(reader);
}

TEST_F(HostCache, AWriterWhoComesWhileTheSourceIsReadAheadStopsTheNextRead) {
  const std::string bytes = Pattern(200 * kBlock);
  tw_test::WriteFile(c_ + "/source.msg", bytes);
  Handle h = 0;
  ASSERT_TRUE(dos_->open("C:\\SOURCE.MSG", dos::kRead, h).ok());
  std::string block(kBlock, '\0');
  size_t done = 0;
  ASSERT_TRUE(dos_->read(h, block.data(), kBlock, done).ok());
  // The next blocks lie in the window that read filled; another process
  // opens the file for writing now.
  std::atomic<int> opened{-2};
  std::thread writer([&] { opened = ::open((c_ + "/source.msg").c_str(), O_WRONLY | O_CLOEXEC); });
  const bool through = tw_test::WaitUntil([&] { return opened.load() != -2; }, 20);
  writer.join();
  ASSERT_TRUE(through);
  ASSERT_GE(opened.load(), 0);
  const Status read = dos_->read(h, block.data(), kBlock, done);
  EXPECT_TRUE(read.critical);
  EXPECT_EQ(dos_->extended_error(), dos::kExtSharingViolation);
  ::close(opened);
  dos_->close(h);
}

}  // namespace
