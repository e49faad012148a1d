// The console's two small forms: the attribute of a colour pair and the
// printed form of a number.
#include <string>

#include "console/console.h"

namespace console {

uint8_t AttributeOf(uint8_t foreground, uint8_t background, bool monochrome_ega) {
  uint8_t back = background % 8;
  if (monochrome_ega) {
    // Only reverse video keeps a background on a monochrome EGA.
    const bool reverse = foreground % 8 == 0 && (background == 7 || background == 15);
    if (!reverse) back = 0;
  }
  return static_cast<uint8_t>((foreground >= 16 ? 0x80 : 0) | (back << 4) | (foreground % 16));
}

std::string NumberText(int32_t value) {
  const int64_t wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  text += ' ';
  return text;
}

}  // namespace console
