// The system calls through which the machine works on files and folders, in
// one table: the real ones, unless a test build puts its own in their place
// to fail them one at a time below the machine's interface (as a storage
// engine's fault environment does). The shipped program never changes it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <ctime>

namespace dos::host {

struct HostCalls {
  int (*openat)(int dirfd, const char* name, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t at);
  ssize_t (*preadv)(int fd, const iovec* pieces, int count, off_t at);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t at);
  int (*fsync)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dirfd, const char* name, struct stat* st, int flags);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  // renameat2; ENOSYS where the kernel has none.
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*unlinkat)(int dirfd, const char* name, int flags);
  int (*futimens)(int fd, const timespec times[2]);
  // fcntl F_SETLEASE with the lease type.
  int (*setlease)(int fd, int type);
  int (*flock)(int fd, int operation);
};

// The process's table.
HostCalls& Calls();

// openat through the table, the mode only where a file is made.
inline int OpenAt(int dirfd, const char* name, int flags, mode_t mode = 0) {
  return Calls().openat(dirfd, name, flags, mode);
}

}  // namespace dos::host
