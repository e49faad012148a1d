// Which run made a hidden name, and whether it is gone: a run is named by
// this host's boot, its pid and its start, so that a run on another host (or
// in another PID namespace, or before a reboot) is never judged by this
// host's processes; where that cannot tell, the lock its maker holds on the
// file does, and only where the folder's locks reach every host.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_settle.h"

namespace dos::host {
namespace {

// The start of a process in clock ticks since boot (field 22 of its stat
// line), which with its pid names one run; empty when it cannot be read.
std::string StartTicks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  // The command name in parentheses may hold blanks: count from behind it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return field;
  }
  return {};
}

}  // namespace

// This host's boot, as a hidden name carries it: the first twelve digits of
// the kernel's boot id; empty when it cannot be read.
std::string HostDos::ThisBoot() {
  // Read once: the boot does not change while the process runs, and the
  // sweep asks for it once per name of a POSIX run.
  static const std::string digits = [] {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    std::string kept;
    for (char c : id) {
      if (std::isxdigit(static_cast<unsigned char>(c)) && kept.size() < 12) kept += c;
    }
    return kept;
  }();
  return digits;
}

// This machine's run: "<boot>.<pid>.<start ticks>.<n>", n counting the
// machines of the process, so that a run on another host (or in another PID
// namespace, or before a reboot) is never judged by this host's processes,
// and two machines of one process never take each other's files for their
// own.
std::string ThisRun() {
  static int machines = 0;
  const std::string pid = std::to_string(::getpid());
  const std::string start = StartTicks(pid);
  const std::string boot = HostDos::ThisBoot();
  return (boot.empty() ? "0" : boot) + "." + pid + "." + (start.empty() ? "0" : start) + "." +
         std::to_string(machines++);
}

bool HostDos::RunAlive(std::string_view pid, std::string_view start) {
  // A run whose start cannot be read is taken to be alive; so is any where
  // there is no /proc to ask.
  struct stat st;
  if (start == "0" || ::stat("/proc/self/stat", &st) != 0) return true;
  return StartTicks(std::string(pid)) == start;
}

// Whether the locks of the folder reach every host that may write in it,
// so that a lock that can be had proves its holder gone: on a local file
// system (one kernel sees it all; another boot id is an earlier boot of
// this host), and on shared ones that carry locks to their clients (NFS,
// SMB, Ceph, Lustre, GPFS, GlusterFS through FUSE), where two descriptors
// of one file must then shut each other out (no answer here). Other FUSE
// folders (bindfs) keep locks in this kernel: bodies of other hosts are
// left alone there.
std::optional<bool> HostDos::LocksReachByFileSystem(HeldFolder* held) {
  const HeldFolder& folder = *held;
  if (!WritersOutOfSight(folder)) return true;
  struct statfs fs;
  if (::fstatfs(folder.fd, &fs) != 0) return false;
  constexpr long kFuse = 0x65735546;
  if (static_cast<long>(fs.f_type) == kFuse) {
    struct statx sx;
    if (::statx(folder.fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 ||
        !(sx.stx_mask & STATX_MNT_ID)) {
      return false;
    }
    std::ifstream mounts("/proc/self/mountinfo");
    bool gluster = false;
    for (std::string line; std::getline(mounts, line);) {
      if (line.compare(0, line.find(' '), std::to_string(sx.stx_mnt_id)) != 0) continue;
      gluster = line.find(" - fuse.glusterfs ") != std::string::npos;
      break;
    }
    if (!gluster) return false;
  }
  return std::nullopt;
}

}  // namespace dos::host
