// The program as the entry runs it: the run driver, then the end of the
// process through the fatal stop, which also ends the run when a step raises.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "dos/dos.h"
#include "fail/step_check.h"
#include "files/file_layer.h"
#include "stop/fatal_stop.h"

namespace run {

// Returns the exit status of the process.
uint8_t RunProgram(dos::Dos& dos, files::FileLayer& files, console::Console& console,
                   fail::StepCheck& check, stop::FatalStop& fatal);

}  // namespace run
