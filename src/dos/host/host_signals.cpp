/*
 * Turns host signals into flags and one wake byte, leaving the real work to the program's own
 * code. The request block and the pipe's descriptor are stored before the handlers go in and
 * cleared only after the old dispositions are back, since a handler may run at any moment between.
 * The crash path shares none of this: its restore functions sit in slots of their own, and its
 * handlers stay in once installed.
 */
#include "dos/host/host_signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "dos/keyboard_hook.h"

namespace dos::host {
namespace {

// What a signal handler may see: set before the handlers go in.
std::atomic<KeyRequests*> g_requests{nullptr};
std::atomic<int> g_wake_fd{-1};
volatile sig_atomic_t g_listing = 0;
volatile sig_atomic_t g_termination = 0;

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP};
struct sigaction g_saved[sizeof kBreakSignals / sizeof kBreakSignals[0]];
bool g_installed = false;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
std::atomic<void (*)()> g_restores[4] = {};
alignas(16) char g_alt_stack[64 * 1024];

void OnBreakSignal(int sig) {
  const int saved_errno = errno;
  KeyRequests* r = g_requests.load(std::memory_order_relaxed);
  if (r != nullptr) {
    if (sig == SIGINT) {
      // During a listing no break is requested, yet the wake byte below is still written.
      if (!g_listing) HookBreak(*r);
    } else {
      g_termination = 1;
      Request(*r, r->break_requested);
    }
  }
  const int fd = g_wake_fd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = 1;
    ssize_t n = write(fd, &byte, 1);  // a full pipe is awake already
    (void)n;
  }
  errno = saved_errno;
}

void OnSuspendSignal(int) {
  const int saved_errno = errno;
  KeyRequests* r = g_requests.load(std::memory_order_relaxed);
  if (r != nullptr && r->armed.load(std::memory_order_relaxed) && !g_listing) {
    Request(*r, r->suspend_requested);
    const int fd = g_wake_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
      const char byte = 1;
      ssize_t n = write(fd, &byte, 1);
      (void)n;
    }
  } else {
    StopForHost();
  }
  errno = saved_errno;
}

void OnFatalSignal(int sig) {
  RunCrashRestores();
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnTerminate() {
  RunCrashRestores();
  // With the crash handlers in place, abort raises SIGABRT, whose handler runs the restore
  // functions again, so each must bear being run twice.
  std::abort();
}

}  // namespace

void InstallBreakSignals(KeyRequests* requests, int wake_fd) {
  g_requests.store(requests);
  g_wake_fd.store(wake_fd);
  g_listing = 0;
  g_termination = 0;
  // A second install only swaps the pointer and the descriptor and clears the flags; going on
  // would save our own handlers in g_saved as the ones to put back.
  if (g_installed) return;
  for (size_t i = 0; i < sizeof kBreakSignals / sizeof kBreakSignals[0]; ++i) {
    struct sigaction sa {};
    sa.sa_handler = kBreakSignals[i] == SIGPIPE   ? SIG_IGN
                    : kBreakSignals[i] == SIGTSTP ? OnSuspendSignal
                                                  : OnBreakSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kBreakSignals[i], &sa, &g_saved[i]);
  }
  g_installed = true;
}

void RemoveBreakSignals() {
  if (!g_installed) return;
  for (size_t i = 0; i < sizeof kBreakSignals / sizeof kBreakSignals[0]; ++i) {
    sigaction(kBreakSignals[i], &g_saved[i], nullptr);
  }
  g_installed = false;
  g_requests.store(nullptr);
  g_wake_fd.store(-1);
}

void SetListingMode(bool listing) { g_listing = listing ? 1 : 0; }

// RemoveBreakSignals leaves this flag standing, so the answer outlives the handlers until the next
// install clears it.
bool TerminationRequested() { return g_termination != 0; }

void StopForHost() {
  // The default action for the time of the stop, SIGTSTP unblocked (a
  // handler runs with it blocked); raise returns once the process goes on.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &only, &before);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
}

void AddCrashRestore(void (*restore)()) {
  for (auto& slot : g_restores) {
    void (*expected)() = nullptr;
    // Slots fill from the front and are not emptied, so a function registered twice is met here
    // before a free slot.
    if (slot.load() == restore) return;
    if (slot.compare_exchange_strong(expected, restore)) return;
  }
}

void RunCrashRestores() {
  for (auto& slot : g_restores) {
    if (void (*restore)() = slot.load()) restore();
  }
}

void InstallCrashHandlers() {
  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // On entry the handler is reset and the signal left unblocked, so a restore function that
    // faults with the same signal ends the process instead of looping.
    sa.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND | SA_NODEFER);
    sigaction(sig, &sa, nullptr);
  }
  std::set_terminate(OnTerminate);
}

}  // namespace dos::host
