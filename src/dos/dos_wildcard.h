// DOS wildcard matching in the 8.3 manner of find first: the pattern and the
// name are laid out as eight name and three extension positions, blank
// padded; ? matches any one position (a blank too, so "A?" matches "A"), and
// * fills the rest of its part with ?. A pattern whose name part ends in *
// and that has no dot covers every extension ("*" and "ABC*" match
// "ABC.TXT"); "*.*" matches every name.
#pragma once

#include <string_view>

namespace dos {

// Both texts in DOS form (capitals); no I/O, safe for any bytes.
bool MatchDosPattern(std::string_view pattern, std::string_view name);

}  // namespace dos
