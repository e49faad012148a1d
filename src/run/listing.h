// The listing: the one run of the command interpreter per run, whose
// directory command writes the list file, oldest file first.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "dos/dos.h"
#include "fail/step_check.h"

namespace run {

// The longest command text the interpreter's tail can carry.
constexpr size_t kMaxCommandText = 124;

// "DIR /B/O:D " + PROCESSFROMDIR + "\" + FILENAME + "* > BROSKETT.DAT".
std::string ListingCommand(const std::string& PROCESSFROMDIR, const std::string& FILENAME);

// The interpreter: the value of the first environment string that begins
// exactly with "COMSPEC=", else "\COMMAND.COM" in the root of the current
// drive (current_drive 0 = A).
std::string Interpreter(const std::vector<std::string>& environment, uint8_t current_drive);

// Runs the listing command and waits for its end. A command text over 124
// characters stops the run with "Illegal function call" before anything is
// started; an interpreter that cannot be started stops it with "Out of
// memory" when the system had too little memory, else "Illegal function
// call", after the screen is taken back.
void RunListing(dos::Dos& dos, console::Console& console, fail::StepCheck& check,
                const std::string& command);

}  // namespace run
