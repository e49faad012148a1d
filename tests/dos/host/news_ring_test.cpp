// The io_uring poll that tells the folder listings of inotify's news: news
// is heard once and not again until more comes, a poll the kernel ends is
// made anew without a word lost, and the end lets the polled file go.
#include "dos/host/news_ring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/temp_drives.h"

namespace {

using dos::host::NewsRing;
using tw_test::TempDrives;

constexpr const char* kNoRing = "no io_uring multishot poll on this host";

// Reads what inotify has queued; how many reads found something.
int Drain(int notify) {
  char buffer[16384];
  int reads = 0;
  while (::read(notify, buffer, sizeof buffer) > 0) ++reads;
  return reads;
}

class NewsRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = drives_.MakeDir("w");
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notify_, 0);
    ASSERT_GE(::inotify_add_watch(notify_, dir_.c_str(), IN_CREATE | IN_DELETE), 0);
  }
  void TearDown() override {
    ring_.Close();
    ::close(notify_);
  }
  bool Open(unsigned entries) { return ring_.Open(notify_, entries); }
  void Make(int i) { tw_test::WriteFile(dir_ + "/n" + std::to_string(i), ""); }

  TempDrives drives_;
  std::string dir_;
  int notify_ = -1;
  NewsRing ring_;
};

TEST_F(NewsRingTest, NewsIsHeardOnceUntilMoreComes) {
  if (!Open(64)) GTEST_SKIP() << kNoRing;
  EXPECT_FALSE(ring_.AnyNews());
  struct Case {
    const char* what;
    bool in_child;
  };
  const Case cases[] = {{"the ring's own thread", false}, {"another process", true}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.in_child) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        Make(i);
        ::_exit(0);
      }
      ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    } else {
      Make(i);
    }
    EXPECT_TRUE(ring_.AnyNews());
    EXPECT_GE(Drain(notify_), 1);
    EXPECT_FALSE(ring_.AnyNews());
    ++i;
  }
}

// More news than the completion ring holds ends the kernel's poll: it is
// armed again, and what comes after the drain is still heard.
TEST_F(NewsRingTest, APollEndedByAFullRingIsArmedAgain) {
  if (!Open(2)) GTEST_SKIP() << kNoRing;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 40; ++i) Make(round * 100 + i);
    ASSERT_TRUE(ring_.AnyNews());
    Drain(notify_);
    // An arming that finds news already queued tells of it at once.
    if (ring_.AnyNews()) Drain(notify_);
    EXPECT_FALSE(ring_.AnyNews());
    Make(round * 100 + 99);
    EXPECT_TRUE(ring_.AnyNews());
    Drain(notify_);
    EXPECT_FALSE(ring_.AnyNews());
  }
}

// The poll holds the polled file: once the ring is closed, nothing of the
// process holds it but its own descriptor.
TEST_F(NewsRingTest, ClosingTheRingLetsThePolledFileGo) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC), 0);
  if (!ring_.Open(pipe_fds[0], 8)) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    GTEST_SKIP() << kNoRing;
  }
  ring_.Close();
  ::close(pipe_fds[0]);
  const auto old = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::write(pipe_fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE) << "the pipe's reading end is still held";
  ::signal(SIGPIPE, old);
  ::close(pipe_fds[1]);
}

// A child of the process has no part of the ring: it reads every time,
// takes none of the parent's news, and may close its copy.
TEST_F(NewsRingTest, AChildOfTheProcessLeavesTheNewsToTheParent) {
  if (!Open(8)) GTEST_SKIP() << kNoRing;
  Make(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool news = ring_.AnyNews() && ring_.AnyNews();
    ring_.Close();
    ::_exit(news ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ring_.AnyNews());
  Drain(notify_);
  EXPECT_FALSE(ring_.AnyNews());
}

TEST_F(NewsRingTest, ARefusedRingHoldsNothing) {
  NewsRing::Allow(false);
  EXPECT_FALSE(ring_.Open(notify_, 8));
  NewsRing::Allow(true);
  EXPECT_FALSE(ring_.IsOpen());
}

}  // namespace
