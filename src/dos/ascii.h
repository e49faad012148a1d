// Capitals as DOS makes them: only the letters a to z change; every other
// byte, those from 80h up included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace dos {

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace dos
