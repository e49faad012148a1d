// Runs the built program as a user would: its own working directory and
// environment, standard input from the null device, standard output and
// standard error captured through pipes (so the program sees no terminal),
// optionally a file size limit, and a time limit against hangs.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct Launch {
  std::vector<std::string> args;  // after the program's name
  std::string cwd;
  std::vector<std::string> env;  // the whole environment, NAME=value
  long fsize_limit = -1;         // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
  unsigned timeout_seconds = 120;
};

struct Result {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

Result RunProgram(const std::string& binary, const Launch& launch);

}  // namespace e2e
