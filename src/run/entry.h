// The program on its machine: the start-up refusal, the file layer, the
// console, the check before each step and the fatal stop, then the run.
// The host's main builds the machine and calls this.
#pragma once

#include <cstdint>

#include "dos/machine.h"

namespace run {

// Returns the exit status of the process.
uint8_t Main(const dos::Machine& machine);

}  // namespace run
