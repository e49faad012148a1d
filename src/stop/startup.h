// The start-up refusal: before anything else the program asks for the
// system's version. Below 2.0 it ends at once without a word; 2.00 to 2.09
// get the R6004 text and exit status 255.
#pragma once

#include <cstdint>
#include <optional>

namespace dos {
class Dos;
}

namespace stop {

// The exit status to end with at once, or nothing when the run may start.
std::optional<uint8_t> StartupRefusal(dos::Dos& dos);

}  // namespace stop
