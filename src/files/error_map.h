// How the machine's replies to the file layer's calls become its error
// numbers: the code tables of create, rename and delete. The hardware error
// table and the refused-access rule, which every room meets, are in
// fail/hardware_error.h.
#pragma once

#include <cstdint>

#include "fail/hardware_error.h"

namespace files {

// Create (3Ch) refusals.
uint8_t CreateNumber(uint16_t code, fail::Extended ext);
// Rename (56h) refusals.
uint8_t RenameNumber(uint16_t code);
// Delete (41h) refusals.
uint8_t DeleteNumber(uint16_t code);

}  // namespace files
