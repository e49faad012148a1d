// The host's break key: the interrupt signals as the keyboard's requests,
// the hand-over around the listing, and the wait that sleeps until a
// request comes.
#include "dos/host/host_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using dos::host::HostKeyboard;

// A keyboard on a pipe: no terminal, so the signals are the only requests.
class HostKeyboardTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(input_), 0); }
  void TearDown() override {
    close(input_[0]);
    close(input_[1]);
  }
  void Clear(dos::KeyRequests& r) {
    r.break_requested = 0;
    r.pause_toggle = 0;
    r.echo_toggle = 0;
    r.pending = 0;
  }
  int input_[2];
};

TEST_F(HostKeyboardTest, InterruptSignalsAreTheBreakKey) {
  HostKeyboard kb(input_[0]);
  kb.Start();
  EXPECT_FALSE(kb.has_terminal());
  dos::KeyRequests& r = kb.requests();

  raise(SIGINT);  // before the hook: no effect
  EXPECT_EQ(r.pending.load(), 0);

  kb.install_hook();
  raise(SIGINT);
  EXPECT_EQ(r.break_requested.load(), 1);
  EXPECT_EQ(r.pending.load(), 1);

  Clear(r);
  r.paused = 1;
  raise(SIGINT);  // while paused: resume
  EXPECT_EQ(r.break_requested.load(), 0);
  EXPECT_EQ(r.pause_toggle.load(), 1);
  raise(SIGTERM);  // the host asking to end: a break even while paused
  EXPECT_EQ(r.break_requested.load(), 1);
  r.paused = 0;

  Clear(r);
  kb.release();  // the listing: SIGINT is the interpreter's
  raise(SIGINT);
  EXPECT_EQ(r.pending.load(), 0);
  raise(SIGHUP);
  EXPECT_EQ(r.break_requested.load(), 1);
  kb.reclaim();
  Clear(r);
  raise(SIGINT);
  EXPECT_EQ(r.break_requested.load(), 1);

  kb.remove_hook();
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(HostKeyboardTest, PausedWaitSleepsUntilASignalComes) {
  HostKeyboard kb(input_[0]);
  kb.install_hook();
  int flushes = 0;
  kb.before_wait = [&] { ++flushes; };
  const auto start = std::chrono::steady_clock::now();
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGINT);
  });
  kb.wait_for_request();
  sender.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_EQ(kb.requests().break_requested.load(), 1);
  EXPECT_EQ(flushes, 1);
  // Without a terminal no key can come: the key wait ends at once.
  EXPECT_EQ(kb.read_key(), -1);
  kb.remove_hook();
}

}  // namespace
