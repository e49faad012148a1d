// The host's break key (interrupt signals), its wait, the printer device and
// the crash path that puts the terminal back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "dos/host/host_keyboard.h"
#include "dos/host/host_printer.h"
#include "dos/host/host_signals.h"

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

TEST(HostPrinterTest, AppendsToTheFileItNames) {
  char dir[] = "/tmp/tw_printer_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lpt1";
  {
    std::ofstream(path) << "old\n";
  }
  dos::host::HostPrinter printer(path);
  EXPECT_EQ(printer.write("AB\r\n", 4), 4u);
  EXPECT_EQ(printer.write("C", 1), 1u);
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "old\nAB\r\nC");

  // A printer that is not there takes nothing and does not hang: a missing
  // folder, and a FIFO that nobody reads.
  dos::host::HostPrinter missing(std::string(dir) + "/no/such/lpt");
  EXPECT_EQ(missing.write("x", 1), 0u);
  const std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dos::host::HostPrinter unread(fifo);
  EXPECT_EQ(unread.write("x", 1), 0u);
  unlink(fifo.c_str());
  unlink(path.c_str());
  rmdir(dir);
}

TEST(HostPrinterTest, OnlyWhereTheVariableNamesOne) {
  unsetenv("TARNWICK_PRINTER");
  EXPECT_EQ(dos::host::HostPrinter::FromEnvironment(), nullptr);
  setenv("TARNWICK_PRINTER", "", 1);
  EXPECT_EQ(dos::host::HostPrinter::FromEnvironment(), nullptr);
  setenv("TARNWICK_PRINTER", "/dev/null", 1);
  EXPECT_NE(dos::host::HostPrinter::FromEnvironment(), nullptr);
  unsetenv("TARNWICK_PRINTER");
}

// The crash path in a child: the restore runs, then the process dies of the
// signal it got.
int g_marker_fd = -1;
void MarkRestored() {
  ssize_t n = write(g_marker_fd, "R", 1);
  (void)n;
}

struct CrashCase {
  const char* what;
  void (*crash)();
  int signal;
};

class CrashPathTest : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashPathTest, RestoresThenDiesOfTheSignal) {
  int marker[2];
  ASSERT_EQ(pipe(marker), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(marker[0]);
    g_marker_fd = marker[1];
    dos::host::AddCrashRestore(&MarkRestored);
    dos::host::InstallCrashHandlers();
    GetParam().crash();
    _exit(0);
  }
  close(marker[1]);
  std::string got;
  char buf[8];
  for (ssize_t n; (n = read(marker[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  close(marker[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], 'R');  // (std::terminate and then SIGABRT both restore)
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CrashPathTest,
    testing::Values(CrashCase{"fatal signal", [] { raise(SIGSEGV); }, SIGSEGV},
                    CrashCase{"quit key", [] { raise(SIGQUIT); }, SIGQUIT},
                    CrashCase{"uncaught exception",
                              [] {
                                std::thread([] { throw std::runtime_error("lost"); }).join();
                              },
                              SIGABRT}),
    [](const testing::TestParamInfo<CrashCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
