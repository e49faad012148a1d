#include "dos/host/host_settle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <ctime>

#include "dos/host/host_calls.h"

namespace dos::host {
namespace {

// statfs types of file systems whose files may be written where this
// kernel does not see it.
constexpr long kOutOfSight[] = {
    0x65735546,                     // FUSE (bindfs, sshfs, GlusterFS, ntfs-3g, ...)
    0x6969,                         // NFS
    0x517B,                         // SMB
    static_cast<long>(0xFF534D42),  // CIFS
    static_cast<long>(0xFE534D42),  // SMB2
    0x00C36400,                     // Ceph
    0x01021997,                     // 9P
    0x5346414F,                     // AFS
    0x47504653,                     // GPFS
    0x0BD00BD0,                     // Lustre
    static_cast<long>(0xAAD7AAEA),  // PanFS
};

int64_t Nanos(const statx_timestamp& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

bool WritersOutOfSight(const HeldFolder& folder) {
  struct statfs fs;
  if (::fstatfs(folder.fd, &fs) != 0) return true;
  for (const long type : kOutOfSight) {
    if (static_cast<long>(fs.f_type) == type) return true;
  }
  return false;
}

int64_t MonotonicNanos() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

Look LookOf(const struct stat& st) {
  Look look;
  look.dev = st.st_dev;
  look.ino = st.st_ino;
  look.size = st.st_size;
  look.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  look.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return look;
}

bool LookAgain(const HeldFolder& folder, const std::string& name, Look& look) {
  struct statx sx;
  if (::statx(folder.fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS,
              &sx) == 0) {
    look.dev = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    look.ino = sx.stx_ino;
    look.size = static_cast<int64_t>(sx.stx_size);
    look.modified_ns = Nanos(sx.stx_mtime);
    look.changed_ns = Nanos(sx.stx_ctime);
    // The device as stat gives it, so that looks of both kinds compare.
    struct stat st;
    if (Calls().fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      look.dev = st.st_dev;
    }
    return true;
  }
  struct stat st;
  if (Calls().fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  look = LookOf(st);
  return true;
}

}  // namespace dos::host
