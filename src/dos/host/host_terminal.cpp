#include "dos/host/host_terminal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace dos::host {

namespace {

volatile sig_atomic_t drawn_fd = -1;

// CAN ends a sequence in progress; then default colours and a shown cursor.
constexpr char kRestore[] = "\x18\x1b[0m\x1b[?25h";

}  // namespace

void NoteTerminalDrawn(int fd) { drawn_fd = fd; }

void NoteTerminalReleased() { drawn_fd = -1; }

void RestoreTerminalDisplay() {
  const int fd = drawn_fd;
  if (fd < 0) return;
  const int saved_errno = errno;
  size_t done = 0;
  while (done < sizeof kRestore - 1) {
    const ssize_t n = ::write(fd, kRestore + done, sizeof kRestore - 1 - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  errno = saved_errno;
}

}  // namespace dos::host
