/*
 * Plays a run of bytes onto the display, moving a local copy of the cursor through wraps, line
 * feeds and scrolls, and placing it back once after the last byte.
 */
#include "dos/video_teletype.h"

namespace dos {

size_t VideoTeletype::write(const char* bytes, size_t count) {
  const ModeInfo mode = video_.mode();
  const uint8_t columns = mode.columns;
  const uint8_t rows = video_.rows();
  Position at = video_.cursor(mode.page).position;
  // A cursor below the last row would make the cell index run past the screen.
  if (at.row >= rows) at.row = rows - 1;

  auto line_feed = [&] {
    if (at.row + 1 < rows) {
      ++at.row;
      return;
    }
    // The blank row takes the colour of the first cell in the cursor's row, read before the scroll
    // moves that row up.
    const uint8_t attribute = video_.cell(static_cast<uint16_t>(at.row * columns)).attribute;
    video_.scroll_up({0, 0, static_cast<uint8_t>(rows - 1), static_cast<uint8_t>(columns - 1)}, 1,
                     attribute);
  };

  for (size_t i = 0; i < count; ++i) {
    const char byte = bytes[i];
    switch (static_cast<uint8_t>(byte)) {
      case 0x0D:
        at.column = 0;
        break;
      case 0x0A:
        line_feed();
        break;
      case 0x08:
        if (at.column > 0) --at.column;
        break;
      case 0x07:
        break;
      default: {
        if (at.column >= columns) {
          at.column = 0;
          line_feed();
        }
        const uint16_t index = static_cast<uint16_t>(at.row * columns + at.column);
        video_.store(index, &byte, 1, video_.cell(index).attribute);
        // The wrap comes at once, not with the next character: after 80 characters on an 80-column
        // row the cursor is already on the next row, so a carriage return and line feed then leave
        // that row blank.
        if (++at.column >= columns) {
          at.column = 0;
          line_feed();
        }
      }
    }
  }
  video_.place_cursor(mode.page, at);
  video_.flush();
  return count;
}

}  // namespace dos
