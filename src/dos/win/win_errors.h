// Win32 error codes as the DOS codes the program expects.
#pragma once

#include "dos/mapped_error.h"

namespace dos::win {

using dos::MappedError;

// `error` is a GetLastError() value.
MappedError MapWin32(unsigned long error);

}  // namespace dos::win
