#include "stop_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

namespace stop_e2e {

TempDir::TempDir() {
  char tmpl[] = "/tmp/tw_stop_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = std::filesystem::canonical(tmpl).string();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void MakeDir(const std::string& path) { std::filesystem::create_directories(path); }

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

Result RunBinary(const Child& run) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  tw_test::ChildSpec child;
  child.binary = TARNWICK_BINARY;
  child.args = run.args;
  child.env = {"PATH=/usr/bin:/bin", "TERM=dumb"};
  for (const auto& [k, v] : run.env) child.env.push_back(k + "=" + v);
  child.cwd = run.cwd;
  child.stdin_path = run.stdin_path;
  child.stdout_fd = out[1];
  child.stderr_fd = out[1];
  if (run.fsize_limit > 0) child.fsize_limit = run.fsize_limit;
  const pid_t pid = tw_test::StartChild(child);
  close(out[1]);
  Result r;
  bool told = false;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    r.out.append(buf, n);
    if (!told && run.on_output) told = run.on_output(pid, r.out);
  }
  close(out[0]);
  const tw_test::ChildEnd end = tw_test::WaitChild(pid);
  r.exit_status = end.exit_status;
  r.signal = end.signal;
  return r;
}

namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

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

Tmux::Tmux(const std::string& command) {
  static int count = 0;
  socket_ = "tw_stop_" + std::to_string(getpid()) + "_" + std::to_string(++count);
  // The window stays when the command ends, so its last screen can be read.
  Shell("tmux -L " + socket_ + " -f /dev/null start-server \\; set-option -g remain-on-exit on" +
        " \\; new-session -d -s t -x 80 -y 25 " + Quote(command) + " </dev/null >/dev/null 2>&1");
}

Tmux::~Tmux() { Shell("tmux -L " + socket_ + " kill-server >/dev/null 2>&1"); }

std::string Tmux::Screen() const {
  std::string out;
  Shell("tmux -L " + socket_ + " capture-pane -p -t t 2>/dev/null", &out);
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

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

bool Tmux::WaitFor(const std::string& text, double seconds) const {
  return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, seconds);
}

std::string Tmux::Format(const std::string& format) const {
  std::string out;
  Shell("tmux -L " + socket_ + " display-message -p -t t " + Quote(format) + " 2>/dev/null", &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool Tmux::Alive() const {
  std::string out;
  Shell("tmux -L " + socket_ + " list-panes -t t -F '#{pane_dead}' 2>/dev/null", &out);
  return out.find('0') != std::string::npos;
}

}  // namespace stop_e2e
