/*
 * Remembers the descriptor being drawn on, -1 for none, in a type that a signal handler may read,
 * so that a crash can restore the display without other state.
 */
#include "dos/host/host_terminal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "dos/ansi_screen.h"

namespace dos::host {

namespace {

volatile sig_atomic_t drawn_fd = -1;

}  // namespace

void NoteTerminalDrawn(int fd) { drawn_fd = fd; }

void NoteTerminalReleased() { drawn_fd = -1; }

void RestoreTerminalDisplay() {
  const int fd = drawn_fd;
  if (fd < 0) return;
  const int saved_errno = errno;
  size_t done = 0;
  while (done < kTerminalRestore.size()) {
    const ssize_t n = ::write(fd, kTerminalRestore.data() + done, kTerminalRestore.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Any other result ends the attempt: a crash handler must not spin.
      break;
    }
  }
  errno = saved_errno;
}

}  // namespace dos::host
