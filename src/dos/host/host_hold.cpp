// Holding a folder for the run: an exclusive, non-blocking lock on the
// folder itself (flock on a descriptor of it), kept until the machine goes
// or the process ends, however it ends. The descriptor is not inherited by
// the programs the machine runs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"

namespace dos::host {

Status HostDos::hold_folder(const std::string& dir) {
  Impl& machine = *impl_;
  HeldFolder* folder = nullptr;
  char drive = 0;
  if (const uint16_t code = machine.paths.ResolveFolder(dir, folder, drive)) {
    return machine.Fail(code);
  }
  // What runs that are gone left in the folder goes now.
  machine.SweepLeftovers(*folder);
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
  machine.locked.emplace(identity, fd);
  return Status::Ok();
}

}  // namespace dos::host
