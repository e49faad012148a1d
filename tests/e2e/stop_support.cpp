/*
 * Starts the program in two ways: as a direct child whose two output pipes are read to their end
 * before it is reaped, or inside a private tmux server driven by shell commands. Each tmux method
 * is a fresh client process, tied to the others only by the socket name.
 */
#include "stop_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "support/child_process.h"
#include "support/wait.h"

namespace stop_e2e {

Result RunBinary(const Child& run) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  tw_test::ChildSpec child;
  child.binary = TARNWICK_BINARY;
  child.args = run.args;
  child.env = run.env;
  child.cwd = run.cwd;
  child.stdin_path = run.stdin_path;
  child.stdout_fd = out[1];
  child.stderr_fd = err[1];
  if (run.fsize_limit > 0) child.fsize_limit = run.fsize_limit;
  const pid_t pid = tw_test::StartChild(child);
  // The parent's write ends must go before the reads, or end of file would never come and the
  // loops below would hang.
  close(out[1]);
  close(err[1]);
  Result r;
  bool told = false;
  char buf[4096];
  // Standard output is drained to its end before standard error is touched, so a child that filled
  // the error pipe meanwhile would block both sides.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    r.out.append(buf, static_cast<size_t>(n));
    // A text looked for may be split between two reads, hence the whole output so far is passed.
    if (!told && run.on_output) told = run.on_output(pid, r.out);
  }
  close(out[0]);
  // Standard error holds a line or a few, written as the program ends.
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    r.err.append(buf, static_cast<size_t>(n));
  }
  close(err[0]);
  const tw_test::ChildEnd end = tw_test::WaitChild(pid);
  r.exit_status = end.exit_status;
  r.signal = end.signal;
  return r;
}

namespace {

// Makes one shell word of any text: it's becomes 'it'\''s', closing the quotes around an escaped
// one.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Returns the wait status from pclose, or -1 if popen fails. Output is read even when unwanted, so
// the command can't block on a full pipe.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
    if (output) output->append(buf, n);
  }
  return pclose(p);
}

}  // namespace

Tmux::Tmux(const std::string& command, int rows) {
  static int count = 0;
  // Process id plus counter keeps sessions apart, within one test process and between parallel
  // ones.
  socket_ = "tw_stop_" + std::to_string(getpid()) + "_" + std::to_string(++count);
  // The window stays when the command ends, so its last screen can be read.
  Shell("tmux -u -L " + socket_ + " -f /dev/null start-server \\; set-option -g remain-on-exit on" +
        " \\; new-session -d -s t -x 80 -y " + std::to_string(rows) + " " + Quote(command) +
        " </dev/null >/dev/null 2>&1");
}

Tmux::~Tmux() { Shell("tmux -L " + socket_ + " kill-server >/dev/null 2>&1"); }

std::string Tmux::Screen() const {
  std::string out;
  Shell("tmux -u -L " + socket_ + " capture-pane -p -t t 2>/dev/null", &out);
  return out;
}

void Tmux::SendKeys(const std::vector<std::string>& keys) const {
  std::string cmd = "tmux -L " + socket_ + " send-keys -t t";
  for (const auto& k : keys) {
    cmd += ' ';
    cmd += Quote(k);
  }
  Shell(cmd + " >/dev/null 2>&1");
}

bool Tmux::WaitFor(const std::string& text, double seconds) const {
  return tw_test::WaitUntil([&] { return Screen().find(text) != std::string::npos; }, seconds);
}

std::string Tmux::Format(const std::string& format) const {
  std::string out;
  Shell("tmux -L " + socket_ + " display-message -p -t t " + Quote(format) + " 2>/dev/null", &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void Tmux::PipeOutput(const std::string& path) const {
  // Quoted twice: the inner layer is for the shell tmux starts, the outer for popen's.
  Shell("tmux -L " + socket_ + " pipe-pane -o -t t " + Quote("cat >> " + Quote(path)) +
        " >/dev/null 2>&1");
}

bool Tmux::Alive() const {
  std::string out;
  Shell("tmux -L " + socket_ + " list-panes -t t -F '#{pane_dead}' 2>/dev/null", &out);
  // pane_dead is 0 while the command runs and 1 afterwards; a failed query prints nothing and so
  // counts as not alive.
  return out.find('0') != std::string::npos;
}

}  // namespace stop_e2e
