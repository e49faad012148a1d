// A GlusterFS volume served on loopback and mounted twice, as two hosts
// sharing a spool would have it (scripts/gluster_loop.sh makes it and tears
// it down). Serving it needs root, glusterd and the gluster client, a
// network namespace and /dev/fuse; where any is missing the volume says why
// and the test skips. Whatever ends the test, the volume goes with it: the
// destructor tears it down, and a watchdog of the script does when the test
// process ends without it.
#pragma once

#include <string>

namespace tw_test {

class GlusterVolume {
 public:
  // Serves a volume whose brick, state and mounts lie in `dir` (an existing
  // empty folder).
  explicit GlusterVolume(const std::string& dir);
  ~GlusterVolume();  // unmounts both and stops the servers
  GlusterVolume(const GlusterVolume&) = delete;
  GlusterVolume& operator=(const GlusterVolume&) = delete;

  bool up() const { return up_; }
  // Something this host lacks to serve it (rather than a step that failed).
  bool unavailable() const { return unavailable_; }
  // Why it is not up.
  const std::string& why_not() const { return why_not_; }
  // The volume's root through the first or the second client (1 or 2).
  std::string Mount(int client) const { return dir_ + "/m" + std::to_string(client); }

 private:
  std::string dir_;
  bool up_ = false;
  bool unavailable_ = false;
  std::string why_not_;
};

}  // namespace tw_test
