// The console device of the host display: text at the terminal's cursor
// until the display draws, then teletype (dos/ansi_console_device.h).
#pragma once

#include "dos/ansi_console_device.h"
#include "dos/host/host_display.h"

namespace dos::host {

using HostConsoleDevice = AnsiConsoleDevice;

}  // namespace dos::host
