// How the machine's failures become error numbers where every room meets
// them: a hardware (critical) error by its code and the kind of device, the
// sharing or lock violation that overrides it, a refused access, and the one
// helper that raises a failed call's error.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "fail/raise.h"

namespace fail {

// The machine's extended error as the program sees it: none before DOS 3.
struct Extended {
  bool present = false;
  uint16_t code = 0;
};

// Asks for the extended error of the last failing call (DOS 3 and later).
Extended ExtendedOf(dos::Dos& dos);

// A hardware error by its critical code and the kind of device, with the
// sharing or lock violation taking precedence.
uint8_t CriticalNumber(uint8_t critical_code, dos::DeviceKind device, Extended ext);

// A hardware error as the critical-error handler treats it: the extended
// error is asked for, and the disk buffers are reset first when the medium
// is write protected. `status` must be critical.
uint8_t CriticalError(dos::Dos& dos, const dos::Status& status);

// A refused read, write, close or open with code 5: 70 for a sharing or
// lock violation, 58 for a name that another process took while the
// machine held its file unpublished (extended error 80), 75 otherwise (and
// without an extended error).
uint8_t AccessNumber(Extended ext);

// The error of a refused call whose own rule is "70 or 75"; hardware
// errors by their table.
uint8_t AccessError(dos::Dos& dos, const dos::Status& status);

// Raises the error of a failed call at the caller's place: a hardware error
// by the critical-error table, any other failure as `number`. `status` must
// have failed.
[[noreturn]] void RaiseFailed(dos::Dos& dos, const dos::Status& status, uint8_t number,
                              Where where = Where::current());

}  // namespace fail
