/*
 * Fills the table of system calls with the real ones, adding small adapters where a call does not
 * fit its slot as it stands.
 */
#include "dos/host/host_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace dos::host {
namespace {

// openat is variadic, so its address does not fit the four-argument slot.
int RealOpenAt(int dirfd, const char* name, int flags, mode_t mode) {
  return ::openat(dirfd, name, flags, mode);
}

int RenameAt2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
#else
  (void)from_dir, (void)from, (void)to_dir, (void)to, (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

int SetLease(int fd, int type) { return ::fcntl(fd, F_SETLEASE, type); }

}  // namespace

HostCalls& Calls() {
  // Filled by position, so the order must follow the struct's: SetLease and flock share a
  // signature, and swapping them would still compile.
  static HostCalls calls{RealOpenAt,  ::pread,    ::preadv,  ::pwrite, ::fsync,
                         ::ftruncate, ::fstat,    ::fstatat, ::linkat, RenameAt2,
                         ::unlinkat,  ::futimens, SetLease,  ::flock};
  return calls;
}

}  // namespace dos::host
