// Running the built binary for the end-to-end tests of the stop: a child
// with its own working directory, environment, standard input and file-size
// limit, its standard output read through a pipe; and a tmux session at
// 80x25 for the console and the key wait.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace stop_e2e {

struct Child {
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // the whole environment, NAME=value
  std::string cwd;
  std::string stdin_path = "/dev/null";
  long fsize_limit = 0;  // RLIMIT_FSIZE in bytes; 0 for none
  // Called as output arrives with all output so far; return true once, to
  // be told nothing more. The child's pid is given for signals.
  std::function<bool(pid_t, const std::string&)> on_output;
};

struct Result {
  int exit_status = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

Result RunBinary(const Child& run);

// A tmux server of its own with one window of 80 columns and `rows` rows
// (25 unless told) running `command` (a shell command line).
class Tmux {
 public:
  explicit Tmux(const std::string& command, int rows = 25);
  ~Tmux();
  // The screen's text, rows joined by '\n'.
  std::string Screen() const;
  void SendKeys(const std::vector<std::string>& keys) const;
  // Polls the screen until `text` shows (true) or `seconds` pass (false).
  bool WaitFor(const std::string& text, double seconds) const;
  bool Alive() const;
  // A tmux format of the window, e.g. "#{cursor_flag}".
  std::string Format(const std::string& format) const;
  // From now on, every byte the window's program writes is appended to the
  // host file `path` as it was written (escape sequences included).
  void PipeOutput(const std::string& path) const;

 private:
  std::string socket_;
};

}  // namespace stop_e2e
