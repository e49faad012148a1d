// How the machine's replies become the layer's error numbers: the hardware
// (critical) error table by device kind, the sharing override, and the code
// tables of the opens, create, rename and delete.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace files {

// The machine's extended error as the layer sees it: none before DOS 3.
struct Extended {
  bool present = false;
  uint16_t code = 0;
};

// Asks for the extended error of the last failing call (DOS 3 and later).
Extended ExtendedOf(dos::Dos& dos);

// A hardware error by its critical code and the kind of device, with the
// sharing or lock violation taking precedence.
uint8_t CriticalNumber(uint8_t critical_code, dos::DeviceKind device, Extended ext);

// A hardware error as the handler treats it: the extended error is asked
// for, and the disk buffers are reset first when the medium is write
// protected. `status` must be critical.
uint8_t CriticalError(dos::Dos& dos, const dos::Status& status);

// A refused read, write, close or open with code 5: 70 for a sharing or
// lock violation, 75 otherwise (and without an extended error).
uint8_t AccessNumber(Extended ext);

// The error of a refused call whose own rule is "70 or 75"; hardware
// errors by their table.
uint8_t AccessError(dos::Dos& dos, const dos::Status& status);

// Create (3Ch) refusals.
uint8_t CreateNumber(uint16_t code, Extended ext);
// Rename (56h) refusals.
uint8_t RenameNumber(uint16_t code);
// Delete (41h) refusals.
uint8_t DeleteNumber(uint16_t code);

}  // namespace files
