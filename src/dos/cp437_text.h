// Text between the program and a host that speaks UTF-16 (Windows): the
// program speaks code page 437 bytes. Names, paths, the environment and the
// command tail convert both ways through the same table that draws the
// screen; ASCII (the control bytes included) stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Code page 437 bytes as UTF-16.
std::wstring WideFrom437(std::string_view bytes);

// UTF-16 as code page 437 bytes; false when a character has no code in it
// (`out` then holds '?' in its place).
bool Cp437FromWide(std::wstring_view wide, std::string& out);

// The same for text where a character without a code is no failure.
std::string Cp437Lossy(std::wstring_view wide);

}  // namespace dos
