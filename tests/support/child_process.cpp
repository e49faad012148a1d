/*
 * Starts a program as a child process with chosen arguments, environment, standard handles, user,
 * folder and limits, and waits for its end. The pid from StartChild goes to WaitChild, which reaps
 * it. Setup that fails after the fork shows only as an exit status from 124 to 127.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tw_test {

pid_t StartChild(const ChildSpec& child) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> argv_text = {child.binary};
  argv_text.insert(argv_text.end(), child.args.begin(), child.args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_text, which must not grow from here on.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child.env;
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid != 0) return pid;

  const int in = open(child.stdin_path.c_str(), O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) _exit(125);
  if (child.stdout_fd >= 0 && dup2(child.stdout_fd, 1) < 0) _exit(125);
  if (child.stderr_fd >= 0 && dup2(child.stderr_fd, 2) < 0) _exit(125);
  // The group goes first: after setuid the process may lack the right to change it.
  if (child.uid >= 0 &&
      (setgid(static_cast<gid_t>(child.uid)) != 0 || setuid(static_cast<uid_t>(child.uid)) != 0))
    _exit(124);
  if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) _exit(126);
  if (child.fsize_limit >= 0) {
    // Ignored, also across execve, so a write over the limit fails with EFBIG instead of killing
    // the program.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{static_cast<rlim_t>(child.fsize_limit),
                     static_cast<rlim_t>(child.fsize_limit)};
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  if (child.timeout_seconds > 0) alarm(child.timeout_seconds);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

ChildEnd WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildEnd end;
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace tw_test
