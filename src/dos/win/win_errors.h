// Win32 error codes as the DOS codes the program expects.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace dos::win {

struct MappedError {
  Status status;             // what the call returns
  uint16_t extended = 0;     // what extended_error() reports afterwards
  bool short_write = false;  // in a write: the medium is full, the write comes back short
  bool sharing = false;      // another process holds the file (sharing or lock violation)
};

// `error` is a GetLastError() value.
MappedError MapWin32(unsigned long error);

}  // namespace dos::win
