#include "dos/host/host_keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "dos/host/host_lease.h"
#include "dos/host/host_signals.h"
#include "dos/keyboard_hook.h"

namespace dos::host {
namespace {

// The terminal's modes at start, for every way out.
std::atomic<int> g_terminal_fd{-1};
// Filled before g_terminal_fd is stored, as RestoreTerminal takes a descriptor of 0 or more to
// mean that these modes were read.
struct termios g_start_modes;

}  // namespace

HostKeyboard::HostKeyboard(int fd, bool echo_offered) : ThreadedKeyboard(echo_offered), fd_(fd) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  if (pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) stop_[0] = stop_[1] = -1;
}

HostKeyboard::~HostKeyboard() {
  // Joins the reader first, since it still polls and writes the pipes closed below.
  remove_hook();
  for (int f : {wake_[0], wake_[1], stop_[0], stop_[1]}) {
    if (f >= 0) close(f);
  }
}

void HostKeyboard::RestoreTerminal() {
  const int fd = g_terminal_fd.load();
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_start_modes);
}

bool HostKeyboard::Open() {
  InstallBreakSignals(&requests_, wake_[1]);
  // Only a terminal whose foreground the process has: a run in the
  // background must neither read it nor change its modes.
  if (!isatty(fd_) || tcgetpgrp(fd_) != getpgrp() || tcgetattr(fd_, &g_start_modes) != 0) {
    return false;
  }
  g_terminal_fd.store(fd_);
  AddCrashRestore(&HostKeyboard::RestoreTerminal);
  return true;
}

void HostKeyboard::Close() { RemoveBreakSignals(); }

void HostKeyboard::TakeInput() {
  struct termios modes = g_start_modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &modes);
}

void HostKeyboard::release() {
  SetListingMode(true);
  ThreadedKeyboard::release();
}

void HostKeyboard::reclaim() {
  ThreadedKeyboard::reclaim();
  SetListingMode(false);
}

void HostKeyboard::GiveBack(std::deque<uint8_t>& keys) {
  if (tcgetpgrp(fd_) != getpgrp()) return;
  for (const uint8_t key : keys) {
    if (echo_offered() && key == kEchoKey) continue;  // the run's own
    char byte = static_cast<char>(key);
    // A host that forbids pushing input into a terminal keeps the rest.
    if (ioctl(fd_, TIOCSTI, &byte) != 0) break;
  }
  keys.clear();
}

void HostKeyboard::suspend() {
  if (before_suspend) before_suspend();
  const bool was_reading = reading();
  StopReader();
  if (installed()) RestoreTerminal();
  StopForHost();
  // Gone on, perhaps in the background (bg): the terminal is taken again
  // only where the process has its foreground, so that it is not stopped
  // again at once for touching it.
  if (installed() && has_input() && tcgetpgrp(fd_) == getpgrp()) {
    TakeInput();
    if (was_reading) StartReader();
  }
  if (after_resume) after_resume();
}

void HostKeyboard::ResetReader() {
  DrainWake();
  char byte;
  while (read(stop_[0], &byte, 1) == 1) {
  }
}

void HostKeyboard::StopReading() {
  const char byte = 1;
  ssize_t n = write(stop_[1], &byte, 1);
  (void)n;
}

void HostKeyboard::ReadKeys() {
  KeepBreakSignalOffThisThread();
  for (;;) {
    struct pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    unsigned char keys[64];
    const ssize_t n = read(fd_, keys, sizeof keys);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The terminal is gone: no key will come any more.
      InputEnded();
      Wake();
      return;
    }
    for (ssize_t i = 0; i < n; ++i) Offer(keys[i]);
    Wake();
  }
}

void HostKeyboard::Wake() {
  const char byte = 1;
  // A full pipe loses nothing: the bytes in it already wake the waiter.
  ssize_t n = write(wake_[1], &byte, 1);
  (void)n;
}

void HostKeyboard::DrainWake() {
  char bytes[64];
  while (read(wake_[0], bytes, sizeof bytes) > 0) {
  }
}

bool HostKeyboard::WaitForWake() {
  struct pollfd fds[1] = {{wake_[0], POLLIN, 0}};
  if (poll(fds, 1, -1) < 0 && errno != EINTR) return false;
  DrainWake();
  return true;
}

bool HostKeyboard::Ending() { return TerminationRequested(); }

void HostKeyboard::FlushInput() { tcflush(fd_, TCIFLUSH); }

}  // namespace dos::host
