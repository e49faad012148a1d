// Holding a folder for the run: an exclusive, non-blocking lock on the
// folder itself (flock on a descriptor of it), kept until the machine goes
// or the process ends, however it ends. The descriptor is not inherited by
// the programs the machine runs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"

namespace dos::host {

Status HostDos::hold_folder(const std::string& dir) {
  Impl& m = *impl_;
  std::string folder;
  char drive = 0;
  const Status s = m.ResolveFolder(dir, folder, drive);
  if (!s.ok()) return s;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return m.FailErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return m.FailErrno(err);
  }
  // Held already by this machine: one hold is enough.
  if (m.held.count({st.st_dev, st.st_ino}) != 0) {
    ::close(fd);
    return Status::Ok();
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return m.Fail(kAccessDenied, kExtLockViolation);
    return m.FailErrno(err);
  }
  m.held.emplace(std::make_pair(st.st_dev, st.st_ino), fd);
  return Status::Ok();
}

}  // namespace dos::host
