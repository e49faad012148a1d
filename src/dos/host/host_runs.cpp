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
#include <sstream>
#include <string>
#include <vector>

#include "dos/host/host_calls.h"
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

// This host's boot, as a hidden name carries it: the first twelve digits of
// the kernel's boot id; empty when it cannot be read.
std::string ThisBoot() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  std::string digits;
  for (char c : id) {
    if (std::isxdigit(static_cast<unsigned char>(c)) && digits.size() < 12) digits += c;
  }
  return digits;
}

}  // namespace

// This machine's run: "<boot>.<pid>.<start ticks>.<n>", n counting the
// machines of the process, so that a run on another host (or in another PID
// namespace, or before a reboot) is never judged by this host's processes,
// and two machines of one process never take each other's files for their
// own.
std::string ThisRun() {
  static int machines = 0;
  const std::string pid = std::to_string(::getpid());
  const std::string start = StartTicks(pid);
  const std::string boot = ThisBoot();
  return (boot.empty() ? "0" : boot) + "." + pid + "." + (start.empty() ? "0" : start) + "." +
         std::to_string(machines++);
}

Maker HostDos::MakerOf(const std::string& run) {
  std::vector<std::string> parts;
  std::istringstream in(run);
  for (std::string part; std::getline(in, part, '.');) parts.push_back(part);
  // A name that carries a boot id is locked by its maker for its life:
  // the lock tells, on this host or (where locks reach) another.
  if (parts.size() >= 3) {
    const std::string boot = ThisBoot();
    return !boot.empty() && parts[0] == boot ? Maker::kHere : Maker::kElsewhere;
  }
  // Older names: "<pid>.<start ticks>", judged by this host's processes. A
  // run whose start cannot be read is taken to be alive.
  if (parts.size() != 2 || parts[0].empty() || parts[1] == "0") return Maker::kAlive;
  struct stat st;
  if (::stat("/proc/self/stat", &st) != 0) return Maker::kAlive;  // no /proc: no answer
  return StartTicks(parts[0]) == parts[1] ? Maker::kAlive : Maker::kGone;
}

// Whether the locks of the folder reach every host that may write in it,
// so that a lock that can be had proves its holder gone: on a local file
// system (one kernel sees it all; another boot id is an earlier boot of
// this host), and on shared ones that carry locks to their clients (NFS,
// SMB, Ceph, Lustre, GPFS, GlusterFS through FUSE), where two descriptors
// of one file shut each other out. Other FUSE folders (bindfs) keep locks
// in this kernel: bodies of other hosts are left alone there.
bool HostDos::LocksReachEveryHost(HeldFolder* held, const std::string& name) {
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
  // Two descriptors of one hidden file: a lock through the one must shut
  // the other out.
  const int a =
      OpenAt(folder.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (a < 0) return false;
  const int b = OpenAt(folder.fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  const bool reach = b >= 0 && LockBody(a) == 0 && LockedByOther(b);
  Calls().unlinkat(folder.fd, name.c_str(), 0);
  if (b >= 0) ::close(b);
  ::close(a);
  return reach;
}

}  // namespace dos::host
