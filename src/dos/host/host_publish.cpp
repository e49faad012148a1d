// Files the machine makes are born invisible and published whole: a body
// without a name (O_TMPFILE) where the file system allows it, published by a
// link that never replaces (linkat of /proc/self/fd, which any user may make),
// else a body under a hidden name that has no DOS form, published by a
// rename that never replaces (or a link and an unlink where the file system
// has no such rename). A hidden name tells which run made it; a later run
// removes those of runs that are gone.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/hidden_name.h"
#include "dos/host/dir_cache.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_settle.h"
#include "dos/host/host_time.h"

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

// This machine's run: "<boot>.<pid>.<start ticks>.<n>", n counting the
// machines of the process, so that a run on another host (or in another PID
// namespace, or before a reboot) is never judged by this host's processes,
// and two machines of one process never take each other's files for their
// own.
}  // namespace

std::string ThisRun() {
  static int machines = 0;
  const std::string pid = std::to_string(::getpid());
  const std::string start = StartTicks(pid);
  const std::string boot = ThisBoot();
  return (boot.empty() ? "0" : boot) + "." + pid + "." + (start.empty() ? "0" : start) + "." +
         std::to_string(machines++);
}

Maker MakerOf(const std::string& run) {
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
bool LocksReachEveryHost(const HeldFolder& folder, const std::string& name) {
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

namespace {

bool NamelessRefused(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT || err == ENOSYS;
}

// A publish that the folder's file system does not offer at all.
bool PublishRefused(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS || err == EXDEV ||
         err == EMLINK;
}

// Links a nameless body under a name in its folder, never replacing: 0 or
// the errno.
int LinkNameless(int fd, const HeldFolder& folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (Calls().linkat(AT_FDCWD, self.c_str(), folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  const int err = errno;
  // Without /proc the descriptor itself is linked (which older kernels
  // allow only with a capability).
  if (err == ENOENT && Calls().linkat(fd, "", folder.fd, name.c_str(), AT_EMPTY_PATH) == 0) {
    return 0;
  }
  return err;
}

}  // namespace

void HostDos::SweepLeftovers(HeldFolder& folder) {
  // Only a folder this run holds: another run's bodies in a folder it does
  // not hold may be that run's live work.
  const auto identity =
      std::make_pair(static_cast<dev_t>(folder.dev), static_cast<ino_t>(folder.ino));
  if (locked.count(identity) == 0) return;
  if (!swept.insert({folder.dev, folder.ino}).second) return;
  // The records of copies first: they tell which bodies were published.
  SettlePending(folder);
  // Every body is locked by its maker for its life: one whose lock another
  // holds is live work, whatever its maker's pid says here (a run in another
  // PID namespace).
  for (const std::string& name : LeftBehind(folder, &HiddenNameRun)) {
    const int body = OpenAt(folder.fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (body < 0) continue;
    if (!LockedByOther(body)) Calls().unlinkat(folder.fd, name.c_str(), 0);
    ::close(body);
  }
}

std::vector<std::string> HostDos::LeftBehind(HeldFolder& folder,
                                             bool (*run_of)(std::string_view, std::string&)) {
  std::vector<std::string> names;
  const int fd = OpenAt(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  std::string maker;
  while (dirent* entry = ::readdir(dir)) {
    if (!run_of(entry->d_name, maker) || maker == run) continue;
    const Maker of = MakerOf(maker);
    if (of == Maker::kAlive) continue;
    // One of another host only where the folder's locks reach every host,
    // so that a lock had proves its maker gone.
    if (of == Maker::kElsewhere) {
      auto known = locks_reach.find(&folder);
      if (known == locks_reach.end()) {
        known = locks_reach
                    .emplace(&folder, LocksReachEveryHost(folder, HiddenName(run, ++hidden_count)))
                    .first;
      }
      if (!known->second) continue;
    }
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

Status HostDos::CheckMaking(HeldFolder& folder) {
  MakingFolder& state = making[&folder];
  if (state.checked) return Status::Ok();
  SweepLeftovers(folder);
  // One body made and let go again: the folder takes new files, or it
  // refuses them as a create would.
  std::string hidden;
  int fd = OpenAt(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && NamelessRefused(errno)) {
    state.nameless = false;
    hidden = HiddenName(run, ++hidden_count);
    fd =
        OpenAt(folder.fd, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0) return FailErrno(errno);
  // The body is published once under a second hidden name, by the very
  // calls of a publish, and let go: a folder that can give a new file its
  // name only by replacing what stands there is refused before anything is
  // copied into it.
  const std::string published = HiddenName(run, ++hidden_count);
  const int err = hidden.empty() ? LinkNameless(fd, folder, published)
                                 : RenameNoReplace(folder, hidden, folder, published);
  Calls().unlinkat(folder.fd, (err == 0 ? published : hidden).c_str(), 0);
  ::close(fd);
  if (err != 0) {
    if (!PublishRefused(err)) return FailErrno(err);
    last_error = kAccessDenied;
    Record(
        "the folder can publish no file: it allows neither a rename that never replaces nor a "
        "hard link (a FAT or SMB folder through FUSE?); use a folder on a file system that has "
        "either");
    return Status::Fail(kAccessDenied);
  }
  state.checked = true;
  return Status::Ok();
}

Status HostDos::MakeBody(NewFile& file) {
  if (file.body >= 0) return Status::Ok();
  HeldFolder& folder = *FolderOf(file);
  MakingFolder& state = making[&folder];
  Body body;
  body.folder = &folder;
  const mode_t mode = (file.attribute & kAttrReadOnly) ? 0444 : 0666;
  int fd = -1;
  if (state.nameless && !file.named_body) {
    fd = OpenAt(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0 && NamelessRefused(errno)) state.nameless = false;
  }
  if (fd < 0 && (!state.nameless || file.named_body)) {
    body.number = ++hidden_count;
    body.hidden = HiddenName(run, body.number);
    fd = OpenAt(folder.fd, body.hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                mode);
    // Locked for its maker's life, so that a run of another host can tell
    // a live body from a left one.
    if (fd >= 0) LockBody(fd);
  }
  if (fd < 0) return FailErrno(errno);
  // A date set before the body was made reaches it, or the body goes: a
  // copy of the wrong age would break the oldest-first order downstream.
  if (file.time_set) {
    timespec mtime;
    mtime.tv_sec = file.time_ns / 1'000'000'000;
    mtime.tv_nsec = file.time_ns % 1'000'000'000;
    if (const int err = SetModifiedTime(fd, mtime)) {
      if (!body.hidden.empty()) Calls().unlinkat(folder.fd, body.hidden.c_str(), 0);
      ::close(fd);
      return FailErrno(err);
    }
  }
  body.fd = fd;
  bodies[fd] = body;
  file.body = fd;
  return Status::Ok();
}

Status HostDos::PublishBody(NewFile& file) {
  const int fd = static_cast<int>(file.body);
  Body& body = bodies[fd];
  // The folder the file is meant for is the one its path names now: a folder
  // renamed or replaced meanwhile does not receive it.
  HeldFolder* folder = body.folder;
  if (!paths.StillHeld(*folder)) {
    Place again;
    if (const uint16_t code = paths.Resolve(file.path, again)) return Fail(code);
    folder = again.folder;
  }
  int err = 0;
  if (body.hidden.empty()) {
    err = LinkNameless(fd, *folder, file.name);
  } else {
    err = RenameNoReplace(*body.folder, body.hidden, *folder, file.name);
    if (err == 0) body.hidden.clear();
  }
  if (err != 0) {
    if (err == EEXIST) return Fail(kAccessDenied, kExtFileExists);
    return FailErrno(err);
  }
  paths.cache().Added(*folder, file.name);
  body.folder = folder;
  return Status::Ok();
}

void HostDos::DropBody(NewFile& file) {
  auto it = bodies.find(static_cast<int>(file.body));
  if (it == bodies.end()) return;
  if (!file.published && !it->second.hidden.empty()) {
    Calls().unlinkat(it->second.folder->fd, it->second.hidden.c_str(), 0);
  }
  ::close(it->first);
  bodies.erase(it);
}

bool HostDos::OwnWriter(uint64_t dev, uint64_t ino) const {
  // A made file's body is open for writing from its making, published or
  // not.
  for (const auto& [handle, file] : files) {
    if (!file.made && !file.writable) continue;
    const int fd = Descriptor(file);
    struct stat st;
    if (fd >= 0 && Calls().fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return true;
  }
  return false;
}

void HostDos::DropLingering() {
  if (lingering.fd >= 0) ::close(lingering.fd);
  lingering = Lingering{};
}

}  // namespace dos::host
