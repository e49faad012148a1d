/*
 * Matches a name against a pattern by laying both out as eleven fixed positions and comparing them
 * one by one. Lay splits a text at its first dot and LayPart fills each half, so the comparison
 * needs no backtracking.
 */
#include "dos/dos_wildcard.h"

#include <array>

namespace dos {
namespace {

using Fcb = std::array<char, 11>;

// Lays one part out into its fixed positions; * fills the rest with ?.
void LayPart(std::string_view part, char* slots, size_t width, bool pattern) {
  size_t i = 0;
  for (char c : part) {
    // Characters beyond the width are cut off, which keeps the writes inside the part's slots.
    if (i == width) break;
    if (pattern && c == '*') {
      while (i < width) slots[i++] = '?';
      break;
    }
    slots[i++] = c;
  }
  while (i < width) slots[i++] = ' ';
}

Fcb Lay(std::string_view text, bool pattern) {
  Fcb fcb{};
  size_t dot = text.find('.');
  std::string_view base = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  LayPart(base, fcb.data(), 8, pattern);
  if (pattern && dot == std::string_view::npos && !base.empty() && base.back() == '*') {
    LayPart("*", fcb.data() + 8, 3, true);
  } else {
    LayPart(ext, fcb.data() + 8, 3, pattern);
  }
  return fcb;
}

}  // namespace

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
  Fcb p = Lay(pattern, true);
  Fcb n = Lay(name, false);
  for (size_t i = 0; i < p.size(); ++i) {
    // Only the pattern's ? is wild; a blank in the pattern demands a blank in the name.
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

}  // namespace dos
