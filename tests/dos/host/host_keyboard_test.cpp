// The host's break key: the interrupt signals as the keyboard's requests,
// the hand-over around the listing, and the wait that sleeps until a
// request comes.
#include "dos/host/host_keyboard.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// The signal masks (SigBlk) of this process's threads other than the
// calling one, from /proc.
std::vector<uint64_t> OtherThreadsMasks() {
  std::vector<uint64_t> masks;
  const std::string self = std::to_string(gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigBlk:", 0) == 0) masks.push_back(std::stoull(line.substr(7), nullptr, 16));
    }
  }
  return masks;
}

// A lease break is told to the whole process; the reader of keys must never
// be the thread that takes it, or its handler could run beside the main
// thread's close and open of the descriptor it names.
TEST(HostKeyboardReader, NeverTakesTheLeaseBreakSignal) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Whatever mask the test runner handed down, the reader inherits none.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    HostKeyboard kb(STDIN_FILENO);
    kb.Start();
    kb.install_hook();
    // A thread being made has every signal blocked until it starts its
    // work; the reader then holds off only the break signal.
    const uint64_t starting = ~((uint64_t{1} << (SIGKILL - 1)) | (uint64_t{1} << (SIGSTOP - 1)));
    int code = 2;
    for (int tries = 0; tries < 200 && code == 2; ++tries) {
      const std::vector<uint64_t> masks = OtherThreadsMasks();
      if (masks.size() == 1 && masks[0] != starting) {
        code = (masks[0] & (uint64_t{1} << (SIGIO - 1))) != 0 ? 0 : 3;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    kb.remove_hook();
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no reader started; 3: the reader takes the signal";
}

}  // namespace
