// The stop at the program's entry, in its plain form: every open file
// closed, the error's text on a line of its own on standard output, the
// console given back, exit status 255 (0 after a break).
#pragma once

#include <cstdint>

#include "console/console.h"
#include "dos/dos.h"
#include "fail/raise.h"
#include "files/file_layer.h"

namespace run {

uint8_t InterimStop(dos::Dos& dos, files::FileLayer& files, console::Console& console,
                    const fail::Stop& stop);

}  // namespace run
