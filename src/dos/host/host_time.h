// Host timestamps, and the setting of a file's time.
#pragma once

#include <cstdint>
#include <ctime>

namespace dos::host {

// A host timestamp as nanoseconds since 1970.
constexpr int64_t Nanos(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Gives the file of a descriptor the modification time `mtime`, its access
// time left as it is. A FUSE file system may take no time at all when the
// access time is left out and still answer success (bindfs does): the time
// is read back and, where it did not take, set again with the access time
// given; `read_back` false spares that where the file lies on a file system
// of ExactTimes. 0 or the errno.
int SetModifiedTime(int fd, const timespec& mtime, bool read_back = true);

// Whether the file system of a folder's descriptor sets a file's time
// exactly as asked by the kernel's own code (tmpfs, ext2 to ext4, XFS,
// Btrfs), never through a daemon or a server (FUSE, NFS and the like): a
// file system that cannot be told is not.
bool ExactTimes(int folder);

}  // namespace dos::host
