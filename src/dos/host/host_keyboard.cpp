#include "dos/host/host_keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "dos/host/host_signals.h"
#include "dos/keyboard_hook.h"

namespace dos::host {
namespace {

// The terminal's modes at start, for every way out.
std::atomic<int> g_terminal_fd{-1};
struct termios g_start_modes;

// The BIOS keeps 15 keys; later ones are dropped, as it drops them.
constexpr size_t kTypeAheadKeys = 15;

}  // namespace

HostKeyboard::HostKeyboard(int fd, bool echo_offered) : fd_(fd), echo_offered_(echo_offered) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  if (pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) stop_[0] = stop_[1] = -1;
}

HostKeyboard::~HostKeyboard() {
  remove_hook();
  for (int f : {wake_[0], wake_[1], stop_[0], stop_[1]}) {
    if (f >= 0) close(f);
  }
}

void HostKeyboard::RestoreTerminal() {
  const int fd = g_terminal_fd.load();
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_start_modes);
}

void HostKeyboard::Start() {
  if (started_) return;
  started_ = true;
  InstallBreakSignals(&requests_, wake_[1]);
  // Only a terminal whose foreground the process has: a run in the
  // background must neither read it nor change its modes.
  if (isatty(fd_) && tcgetpgrp(fd_) == getpgrp() && tcgetattr(fd_, &g_start_modes) == 0) {
    terminal_ = true;
    g_terminal_fd.store(fd_);
    AddCrashRestore(&HostKeyboard::RestoreTerminal);
  }
}

void HostKeyboard::TakeTerminal() {
  if (!terminal_) return;
  struct termios modes = g_start_modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &modes);
}

void HostKeyboard::install_hook() {
  Start();
  if (installed_) return;
  installed_ = true;
  TakeTerminal();
  StartReader();
  requests_.armed.store(1);
}

void HostKeyboard::remove_hook() {
  requests_.armed.store(0);
  StopReader();
  if (installed_) {
    RestoreTerminal();
    GiveBackTypeAhead();
  }
  installed_ = false;
  if (started_) RemoveBreakSignals();
  started_ = false;
}

void HostKeyboard::release() {
  SetListingMode(true);
  StopReader();
  if (installed_) RestoreTerminal();
}

void HostKeyboard::reclaim() {
  if (installed_) {
    TakeTerminal();
    StartReader();
  }
  SetListingMode(false);
}

void HostKeyboard::GiveBackTypeAhead() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!terminal_ || tcgetpgrp(fd_) != getpgrp()) return;
  for (const uint8_t key : type_ahead_) {
    if (echo_offered_ && key == kEchoKey) continue;  // the run's own
    char byte = static_cast<char>(key);
    // A host that forbids pushing input into a terminal keeps the rest.
    if (ioctl(fd_, TIOCSTI, &byte) != 0) break;
  }
  type_ahead_.clear();
}

void HostKeyboard::suspend() {
  if (before_suspend) before_suspend();
  const bool reading = reader_.joinable();
  StopReader();
  if (installed_) RestoreTerminal();
  StopForHost();
  // Gone on, perhaps in the background (bg): the terminal is taken again
  // only where the process has its foreground, so that it is not stopped
  // again at once for touching it.
  if (installed_ && terminal_ && tcgetpgrp(fd_) == getpgrp()) {
    TakeTerminal();
    if (reading) StartReader();
  }
  if (after_resume) after_resume();
}

void HostKeyboard::StartReader() {
  if (!terminal_ || reader_.joinable()) return;
  DrainWake();
  char byte;
  while (read(stop_[0], &byte, 1) == 1) {
  }
  reader_ = std::thread([this] { ReaderLoop(); });
}

void HostKeyboard::StopReader() {
  if (!reader_.joinable()) return;
  const char byte = 1;
  ssize_t n = write(stop_[1], &byte, 1);
  (void)n;
  reader_.join();
}

void HostKeyboard::ReaderLoop() {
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
      {
        std::lock_guard<std::mutex> lock(mutex_);
        input_ended_ = true;
      }
      Wake();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) {
        if (HookKey(requests_, keys[i], echo_offered_) && type_ahead_.size() < kTypeAheadKeys) {
          type_ahead_.push_back(keys[i]);
        }
      }
    }
    Wake();
  }
}

void HostKeyboard::Wake() {
  const char byte = 1;
  ssize_t n = write(wake_[1], &byte, 1);
  (void)n;
}

void HostKeyboard::DrainWake() {
  char bytes[64];
  while (read(wake_[0], bytes, sizeof bytes) > 0) {
  }
}

void HostKeyboard::wait_for_request() {
  notify_before_wait();
  while (requests_.pending.load(std::memory_order_acquire) == 0) {
    struct pollfd fds[1] = {{wake_[0], POLLIN, 0}};
    if (poll(fds, 1, -1) < 0 && errno != EINTR) return;
    DrainWake();
  }
}

void HostKeyboard::discard_type_ahead() {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ahead_.clear();
  if (terminal_) tcflush(fd_, TCIFLUSH);
}

int HostKeyboard::read_key() {
  notify_before_wait();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!type_ahead_.empty()) {
        const int key = type_ahead_.front();
        type_ahead_.pop_front();
        return key;
      }
      if (input_ended_ || !reader_.joinable()) return -1;
    }
    if (TerminationRequested()) return -1;
    // The key wait may be stopped for a while too.
    if (requests_.suspend_requested.exchange(0)) {
      suspend();
      continue;
    }
    struct pollfd fds[1] = {{wake_[0], POLLIN, 0}};
    if (poll(fds, 1, -1) < 0 && errno != EINTR) return -1;
    DrainWake();
  }
}

}  // namespace dos::host
