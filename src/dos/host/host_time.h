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
// given. 0 or the errno.
int SetModifiedTime(int fd, const timespec& mtime);

}  // namespace dos::host
