// The host's conventions at the door: "--help" or "--version" as the only
// argument (on Windows also "/?") is answered on standard output, through
// the direct console output (no screen is drawn), with exit status 0 before
// anything else happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/dos.h"

namespace run {

// The program's name and version, one line.
std::string VersionText();

// The exit status when the command tail asks for the usage or the version
// (both shown then); nothing when it does not.
std::optional<uint8_t> AnswerConventions(dos::Dos& dos);

}  // namespace run
