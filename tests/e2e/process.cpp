/*
 * Hands the child the write ends of two pipes and drains the read ends to end of file. Only then
 * does it collect the exit status or signal. Waiting first could hang, since a child blocked on a
 * full pipe never exits.
 */
#include "e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/child_process.h"

namespace e2e {
namespace {

// Polls both pipes together: draining one first could leave the child blocked writing to the
// other.
void ReadBoth(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so a finished pipe can keep its slot.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

Result RunProgram(const std::string& binary, const Launch& launch) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  tw_test::ChildSpec child;
  child.binary = binary;
  child.args = launch.args;
  child.env = launch.env;
  child.cwd = launch.cwd;
  child.stdout_fd = out_pipe[1];
  child.stderr_fd = err_pipe[1];
  child.fsize_limit = launch.fsize_limit;
  child.timeout_seconds = launch.timeout_seconds;
  const pid_t pid = tw_test::StartChild(child);
  // The parent's write ends must go too, or the pipes never reach end of file and ReadBoth never
  // returns.
  close(out_pipe[1]);
  close(err_pipe[1]);
  Result r;
  ReadBoth(out_pipe[0], err_pipe[0], r.out, r.err);
  const tw_test::ChildEnd end = tw_test::WaitChild(pid);
  r.exit_status = end.exit_status;
  r.signal = end.signal;
  return r;
}

}  // namespace e2e
