// Host errors (errno) as the DOS codes the program expects.
#pragma once

#include "dos/mapped_error.h"

namespace dos::host {

using dos::MappedError;

// A full medium is ENOSPC, EDQUOT or EFBIG.
MappedError MapErrno(int err);

}  // namespace dos::host
