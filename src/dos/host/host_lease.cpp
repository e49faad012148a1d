#include "dos/host/host_lease.h"
#include "dos/host/host_calls.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace dos::host {
namespace {

// One mark per descriptor number: a lease on that descriptor was broken.
// Descriptors beyond the table get no lease (the host then gives no answer).
constexpr int kMarks = 65536;
std::atomic<uint8_t> broken[kMarks];

// The signal that tells of a lease break. With F_SETSIG it carries the
// descriptor, and a handled signal never ends the process, whichever
// descriptor (the machine's own opens included) broke the lease.
constexpr int kBreakSignal = SIGIO;

void OnBreak(int, siginfo_t* info, void*) {
  // A lease taken only to ask (TakeLeaseToAsk) breaks with the plain signal,
  // which names no descriptor: its descriptor is closed at once anyway.
  if (info && info->si_code == SI_KERNEL) return;
  const int saved = errno;
  const int fd = info ? info->si_fd : -1;
  if (fd >= 0 && fd < kMarks) {
    broken[fd].store(1, std::memory_order_release);
    // Let it go at once: the opener is waiting for it.
    Calls().setlease(fd, F_UNLCK);
  }
  errno = saved;
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = &OnBreak;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(kBreakSignal, &action, nullptr);
}

void EnsureHandler() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
}

}  // namespace

Lease TakeReadLease(int fd) {
  EnsureHandler();
  if (fd < 0 || fd >= kMarks) return Lease::kNoAnswer;
  broken[fd].store(0, std::memory_order_relaxed);
  if (::fcntl(fd, F_SETSIG, kBreakSignal) != 0) return Lease::kNoAnswer;
  if (Calls().setlease(fd, F_RDLCK) == 0) return Lease::kHeld;
  return errno == EAGAIN ? Lease::kWriter : Lease::kNoAnswer;
}

Lease TakeLeaseToAsk(int fd) {
  EnsureHandler();
  if (fd < 0 || fd >= kMarks) return Lease::kNoAnswer;
  if (Calls().setlease(fd, F_RDLCK) == 0) return Lease::kHeld;
  return errno == EAGAIN ? Lease::kWriter : Lease::kNoAnswer;
}

bool LeaseBroken(int fd) {
  return fd >= 0 && fd < kMarks && broken[fd].load(std::memory_order_acquire) != 0;
}

void ReleaseLease(int fd) {
  if (fd < 0 || fd >= kMarks) return;
  Calls().setlease(fd, F_UNLCK);
  broken[fd].store(0, std::memory_order_relaxed);
}

void KeepBreakSignalOffThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, kBreakSignal);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace dos::host
