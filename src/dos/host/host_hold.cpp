// Holding a folder on a POSIX host (the rules are folder_hold.h's): an
// exclusive lock on the folder itself (flock, which stays in this kernel)
// and an open file description lock on the hidden hold file in it
// (F_OFD_SETLK, which a shared file system carries to its other clients).
// Both are kept until the machine goes or the process ends, however it ends.
// The descriptors are not inherited by the programs the machine runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/folder_hold.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"

namespace dos::host {
namespace {

// Takes the write lock of an open file description on the whole of `fd`
// without waiting: 0, or the errno (EAGAIN: another holds it).
int LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Reads the folder's names once. A client of a shared file system that
// kept a name of the folder from before another client replaced its file
// (FUSE keeps names for its entry timeout) learns the new file from the
// reading.
void RefreshNames(const HeldFolder& folder) {
  const int fd = OpenAt(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!d) {
    if (fd >= 0) ::close(fd);
    return;
  }
  while (::readdir(d) != nullptr) {
  }
  ::closedir(d);
}

// The folder's hold file, locked by the rule of LockHoldFile.
Locking LockHoldFileIn(const HeldFolder& folder, std::optional<int>& file) {
  const auto open = [&]() -> std::optional<int> {
    const int fd = OpenAt(folder.fd, kHoldFileName,
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    return fd < 0 ? std::nullopt : std::optional(fd);
  };
  const auto lock = [](int fd) {
    const int err = LockWhole(fd);
    if (err == 0) return Locking::kHad;
    if (err == EAGAIN || err == EACCES) return Locking::kTaken;
    return err == ESTALE ? Locking::kStale : Locking::kNone;
  };
  const auto named = [&](int fd) {
    struct stat locked;
    struct stat by_name;
    return Calls().fstat(fd, &locked) == 0 &&
           Calls().fstatat(folder.fd, kHoldFileName, &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
           locked.st_dev == by_name.st_dev && locked.st_ino == by_name.st_ino;
  };
  const auto refresh = [&] { RefreshNames(folder); };
  return LockHoldFile(file, open, lock, named, refresh, ::close);
}

}  // namespace

bool LockedByOther(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
}

int LockBody(int fd) { return LockWhole(fd); }

Status HostDos::Hold(HeldFolder* folder) {
  const auto identity =
      std::make_pair(static_cast<dev_t>(folder->dev), static_cast<ino_t>(folder->ino));
  if (locked.Has(identity)) return Status::Ok();
  // The lock is on a descriptor of its own, which the machine keeps until it
  // goes or the process ends.
  const int fd = OpenAt(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FailErrno(errno);
  if (Calls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Fail(kAccessDenied, kExtLockViolation);
    return FailErrno(err);
  }
  std::optional<int> file;
  const Locking hold = LockHoldFileIn(*folder, file);
  if (hold == Locking::kTaken || hold == Locking::kStale) {
    ::close(fd);
    return hold == Locking::kTaken ? Fail(kAccessDenied, kExtLockViolation) : FailErrno(ESTALE);
  }
  locked.Add(identity, {fd, file, folder});
  // What runs that are gone left in the folder goes now, while it is held.
  SweepLeftovers(*folder);
  return Status::Ok();
}

void HostDos::LetHoldsGo() {
  const auto remove = [](const Holds::Hold& hold) {
    Calls().unlinkat(hold.where->fd, kHoldFileName, 0);
  };
  locked.LetGo(remove, ::close);
}

}  // namespace dos::host
