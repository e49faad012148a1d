// Which file a name or a handle stands for on the host, and whether it has
// changed: its identity (device, inode or file index) and its length and
// times. The block copy ties its copy to the source file it read with one,
// so that the source goes only if it is still that file, unchanged.
#pragma once

#include <cstdint>

namespace dos {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;  // last modification, nanoseconds since 1970
  int64_t changed_ns = 0;   // last change of the entry itself (0 where the host keeps none)
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace dos
