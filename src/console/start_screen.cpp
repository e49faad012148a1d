// The start screen: a blank screen, the banner on rows 2 to 9 in light red,
// a blank row 10, and the print viewport on rows 11 to 23.
#include <string>

#include "console/banner.h"
#include "console/console.h"

namespace console {

void STARTSCREEN(Console& console) {
  console.CLEARVIEWPORT();
  console.SETCOLOURS(12, 0);
  console.SHOWLINE("");
  for (const std::string& row : BannerRows()) console.SHOWLINE(row);
  console.SHOWLINE(std::string(kBannerWidth, ' '));
  console.SETVIEWPORT(11, 23);
  console.SETCOLOURS(7, 0);
}

}  // namespace console
