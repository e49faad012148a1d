#include "support/gluster_volume.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/child_process.h"

namespace tw_test {
namespace {

constexpr const char* kScript = TARNWICK_SOURCE_DIR "/scripts/gluster_loop.sh";

// Runs the script to its end, its output in `log`: its exit status, or -1.
int RunScript(const std::vector<std::string>& args, const std::string& log, unsigned seconds) {
  ChildSpec child;
  child.binary = "/bin/sh";
  child.args = {kScript};
  child.args.insert(child.args.end(), args.begin(), args.end());
  child.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  child.stdout_fd = out;
  child.stderr_fd = out;
  child.timeout_seconds = seconds;
  const pid_t pid = StartChild(child);
  if (out >= 0) ::close(out);
  const ChildEnd end = WaitChild(pid);
  return end.signal != 0 ? -1 : end.exit_status;
}

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

GlusterVolume::GlusterVolume(const std::string& dir) : dir_(dir) {
  const std::string log = dir_ + "/up.log";
  // Serving and mounting take a few seconds; the script's own steps have
  // their limits, this one is for the whole.
  const int status = RunScript({"up", dir_, std::to_string(::getpid())}, log, 120);
  up_ = status == 0;
  unavailable_ = status == 77;
  if (!up_) {
    why_not_ = Text(log);
    if (status < 0) why_not_ += "(the volume was not up within 120 s)";
  }
}

GlusterVolume::~GlusterVolume() { RunScript({"down", dir_}, dir_ + "/down.log", 60); }

}  // namespace tw_test
