// Code page 437 as a terminal shows it: the Unicode character of every code,
// the PC's glyphs for the codes below 20h included (code 0 shows as a blank).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// The Unicode code point of a code page 437 character.
char32_t Cp437ToUnicode(uint8_t code);

// Its UTF-8 form into `out` (room for 4 bytes); returns the byte count.
size_t Cp437ToUtf8(uint8_t code, char* out);

}  // namespace dos
