// The crash path: a fatal signal, the quit key or an uncaught exception
// runs the restore that puts the terminal back, and the process still dies
// of its signal.
#include "dos/host/host_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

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
  for (ssize_t n; (n = read(marker[0], buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<size_t>(n));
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
                              [] { std::thread([] { throw std::runtime_error("lost"); }).join(); },
                              SIGABRT}),
    [](const testing::TestParamInfo<CrashCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
