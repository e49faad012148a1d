// Host errors (errno) as the DOS codes the program expects.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace dos::host {

struct MappedError {
  Status status;          // what the failing call returns
  uint16_t extended = 0;  // what 59h reports afterwards
  // The medium is full (ENOSPC, EDQUOT, EFBIG): a write reports it as a short
  // write with success; any other call fails with status.
  bool short_write = false;
};

MappedError MapErrno(int err);

}  // namespace dos::host
