/*
 * Finds the terminal's cursor by writing a question to one descriptor and reading the report from
 * the other. AskTerminalCursor has OneTerminal vet the pair, switches the input modes, sends the
 * question through WriteAll and polls until ParseCursorReport accepts the bytes or the NowMs
 * deadline passes. Once the modes are switched, every path runs through their restoration.
 */
#include "dos/host/host_cursor_query.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "dos/ansi_screen.h"

namespace dos::host {

namespace {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// Equal st_rdev means both descriptors name one terminal device. A background process is refused,
// since changing the modes from there would normally stop it with SIGTTOU.
bool OneTerminal(int in, int out) {
  if (!isatty(in) || !isatty(out) || tcgetpgrp(in) != getpgrp()) return false;
  struct stat a;
  struct stat b;
  return fstat(in, &a) == 0 && fstat(out, &b) == 0 && a.st_rdev == b.st_rdev;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool AskTerminalCursor(int in, int out, int timeout_ms, int& row, int& column) {
  if (!OneTerminal(in, out)) return false;
  termios saved;
  if (tcgetattr(in, &saved) != 0) return false;
  // The answer comes as input: it must be neither echoed nor held for a line.
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With VMIN and VTIME both 0, read returns at once, so poll alone does the waiting.
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(in, TCSANOW, &quiet) != 0) return false;
  bool found = false;
  if (WriteAll(out, kCursorQuestion.data(), kCursorQuestion.size())) {
    char reply[64];
    int have = 0;
    const int64_t deadline = NowMs() + timeout_ms;
    // The wait shrinks each round: with a timeout of 250, bytes arriving after 40 ms leave at most
    // 210 for the next poll.
    for (int64_t now = NowMs(); now < deadline && !found; now = NowMs()) {
      pollfd wait{in, POLLIN, 0};
      const int ready = poll(&wait, 1, static_cast<int>(deadline - now));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      // Keep the tail of what came: the answer is the last thing to come.
      if (have == static_cast<int>(sizeof reply)) have = 0;
      const ssize_t n = read(in, reply + have, sizeof reply - static_cast<size_t>(have));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<int>(n);
      found = ParseCursorReport({reply, static_cast<size_t>(have)}, row, column);
    }
  }
  tcsetattr(in, TCSANOW, &saved);
  return found;
}

}  // namespace dos::host
