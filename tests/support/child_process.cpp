#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tw_test {

pid_t StartChild(const ChildSpec& spec) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> argv_text = {spec.binary};
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = spec.env;
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid != 0) return pid;

  const int in = open(spec.stdin_path.c_str(), O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) _exit(125);
  if (spec.stdout_fd >= 0 && dup2(spec.stdout_fd, 1) < 0) _exit(125);
  if (spec.stderr_fd >= 0 && dup2(spec.stderr_fd, 2) < 0) _exit(125);
  if (spec.uid >= 0 && (setgid(spec.uid) != 0 || setuid(spec.uid) != 0)) _exit(124);
  if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
  if (spec.fsize_limit >= 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{static_cast<rlim_t>(spec.fsize_limit), static_cast<rlim_t>(spec.fsize_limit)};
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  if (spec.timeout_seconds > 0) alarm(spec.timeout_seconds);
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
