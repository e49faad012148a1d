/*
 * Ties the shared screen code to a POSIX terminal. ForStdout checks standard output, gathers its
 * options and creates the display, and the base class reaches the terminal and the clock through
 * the private overrides. Output and the cursor question both use options_.fd, while the answer is
 * read from options_.input_fd.
 */
#include "dos/host/host_display.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/host/host_cursor_query.h"
#include "dos/host/host_terminal.h"

namespace dos::host {

HostDisplay::HostDisplay(const Options& options) : AnsiScreen(options), options_(options) {}

// Finish has to run here: once the base destructor runs, virtual calls no longer reach this
// class's Send.
HostDisplay::~HostDisplay() { Finish(); }

bool HostDisplay::Suitable(int fd) {
  if (!isatty(fd) || TermIsDumb(std::getenv("TERM"))) return false;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  return AnsiScreenFits(size.ws_row, size.ws_col);
}

HostDisplay::Options HostDisplay::OptionsFor(int fd) {
  winsize size{};
  // 25 rows are assumed when the window size cannot be read.
  const int rows = ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_row : 25;
  Options options;
  static_cast<AnsiScreen::Options&>(options) =
      AnsiScreenOptions([](const char* name) -> const char* { return std::getenv(name); }, rows);
  options.fd = fd;
  options.input_fd = STDIN_FILENO;
  options.ask_cursor = isatty(STDIN_FILENO) != 0;
  return options;
}

std::unique_ptr<HostDisplay> HostDisplay::ForStdout() {
  if (!Suitable(STDOUT_FILENO)) return nullptr;
  return std::make_unique<HostDisplay>(OptionsFor(STDOUT_FILENO));
}

void HostDisplay::NoteForeignOutput() {
  // Forgotten first, so that without an answer no earlier position is left to be used.
  ForgetForeignCursor();
  if (!options_.ask_cursor || gone()) return;
  int row = 0;
  int column = 0;
  if (AskTerminalCursor(options_.input_fd, options_.fd, options_.ask_timeout_ms, row, column)) {
    NoteForeignCursor(row, column);
  }
}

int64_t HostDisplay::NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void HostDisplay::Drawing() { NoteTerminalDrawn(options_.fd); }

void HostDisplay::Released() { NoteTerminalReleased(); }

// A write may take only part of the bytes: if 40 of 100 go out, the next starts at offset 40.
// Interrupted writes are repeated, and bytes already sent stay counted even when a later write
// fails.
bool HostDisplay::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(options_.fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      bytes_written_ += static_cast<uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A full non-blocking terminal is waited on for up to 100 ms at a time instead of spinning.
      // The result of poll is not needed, as the next write shows the state.
      pollfd wait{options_.fd, POLLOUT, 0};
      (void)poll(&wait, 1, 100);
    } else {
      return false;  // hung up, closed
    }
  }
  return true;
}

}  // namespace dos::host
