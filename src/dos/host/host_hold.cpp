// Holding a folder for the run, so that two runs never work on one folder
// at once, on one host or on several that share it: an exclusive lock on
// the folder itself (flock, which stays in this kernel) and an open file
// description lock on a hidden file in it (F_OFD_SETLK, which a shared file
// system carries to its other clients). Both are kept until the machine
// goes or the process ends, however it ends; the hidden file is removed at
// the end, and one a kill left behind is taken over by the next run. The
// descriptors are not inherited by the programs the machine runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"

namespace dos::host {
namespace {

// The hidden file whose lock holds the folder; it has no DOS form, and no
// sweep takes it for a body.
constexpr const char* kHoldFile = ".tarnwick-hold";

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

// The hold file of the folder, locked: its descriptor, -1 where the folder
// takes no such file (a folder this user may only read), -2 with errno
// EAGAIN when another run holds it, or -3 with errno ESTALE when the name
// keeps standing for a file that is gone. The name must still name the
// locked file: one that a run ending meanwhile removed is made again.
int LockHoldFile(const HeldFolder& folder) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = OpenAt(folder.fd, kHoldFile,
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (const int err = LockWhole(fd)) {
      ::close(fd);
      if (err == EAGAIN || err == EACCES) {
        errno = EAGAIN;
        return -2;
      }
      // The name stood for a hold file another client has replaced since:
      // the folder is read afresh and the lock asked of the file it holds
      // now. Holding without the lock would let a run of another host in.
      if (err == ESTALE) {
        RefreshNames(folder);
        if (attempt < 4) continue;
        errno = ESTALE;
        return -3;
      }
      return -1;  // a file system without such locks: the flock alone holds
    }
    struct stat locked;
    struct stat named;
    if (Calls().fstat(fd, &locked) == 0 &&
        Calls().fstatat(folder.fd, kHoldFile, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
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
  HostDos& machine = *this;
  // Held already by this machine: one hold is enough.
  const auto identity =
      std::make_pair(static_cast<dev_t>(folder->dev), static_cast<ino_t>(folder->ino));
  if (machine.locked.count(identity) != 0) return Status::Ok();
  // The lock is on a descriptor of its own, which the machine keeps until it
  // goes or the process ends.
  const int fd = OpenAt(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return machine.FailErrno(errno);
  if (Calls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return machine.Fail(kAccessDenied, kExtLockViolation);
    return machine.FailErrno(err);
  }
  const int hold = LockHoldFile(*folder);
  if (hold == -2) {
    ::close(fd);
    return machine.Fail(kAccessDenied, kExtLockViolation);
  }
  if (hold == -3) {
    ::close(fd);
    return machine.FailErrno(ESTALE);
  }
  machine.locked.emplace(identity, HoldOn{fd, hold, folder});
  // What runs that are gone left in the folder goes now, while it is held.
  machine.SweepLeftovers(*folder);
  return Status::Ok();
}

void HostDos::LetHoldsGo() {
  for (auto& [identity, hold] : locked) {
    if (hold.file >= 0) {
      Calls().unlinkat(hold.folder->fd, kHoldFile, 0);
      ::close(hold.file);
    }
    ::close(hold.fd);
  }
  locked.clear();
}

}  // namespace dos::host
