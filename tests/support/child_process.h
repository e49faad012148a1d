// Starting the built program in a child process the way a user would: its own
// arguments, environment and working directory, standard input from a file
// (the null device by default), standard output and error on descriptors the
// caller chose, the break and pipe signals at their defaults, optionally a
// file size limit (SIGXFSZ ignored), another user, and a time limit against
// hangs. The caller reads the output its own way and then waits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tw_test {

struct ChildSpec {
  std::string binary;
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // the whole environment, NAME=value
  std::string cwd;                // empty: ours
  std::string stdin_path = "/dev/null";
  int stdout_fd = -1;  // descriptors for the child's 1 and 2; -1: ours
  int stderr_fd = -1;
  long fsize_limit = -1;         // RLIMIT_FSIZE in bytes; -1: none
  int uid = -1;                  // run as this user and group (root only); -1: as we are
  unsigned timeout_seconds = 0;  // SIGALRM after this long; 0: none
};

struct ChildEnd {
  int exit_status = -1;  // -1 when a signal ended the process
  int signal = 0;
};

// Starts the child and gives its pid; the caller closes its own copies of
// the output descriptors.
pid_t StartChild(const ChildSpec& child);
// Waits for the child to end.
ChildEnd WaitChild(pid_t pid);

}  // namespace tw_test
