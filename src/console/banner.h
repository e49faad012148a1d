// The banner of the start screen: the program's name in shaded block letters,
// eight rows of exactly 80 characters.
#pragma once

#include <array>
#include <string>

namespace console {

constexpr size_t kBannerRows = 8;
constexpr size_t kBannerWidth = 80;

// Code page 437 characters of the banner.
constexpr char kBannerBlank = '\x20';
constexpr char kBannerFace = '\xB1';       // medium shade
constexpr char kBannerFull = '\xDB';       // full block: shadow beside a face
constexpr char kBannerLowerHalf = '\xDC';  // top end of a shadow beside a face
constexpr char kBannerUpperHalf = '\xDF';  // shadow below a face

// Banner rows 1 to 8: the letter faces, and every other cell shaded from its
// left neighbour and the cell above that neighbour.
const std::array<std::string, kBannerRows>& BannerRows();

}  // namespace console
