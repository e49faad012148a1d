/*
 * Passes each change on to display memory between BeforeChange and Changed, and widens one span of
 * touched cells before Changed runs, so a host drawing there already finds it. Cursor changes
 * touch no cells.
 */
#include "dos/drawn_video.h"

#include <algorithm>

namespace dos {

void DrawnVideo::place_cursor(uint8_t page, Position position) {
  BeforeChange();
  memory_.place_cursor(page, position);
  Changed();
}

void DrawnVideo::set_cursor_shape(uint16_t shape) {
  BeforeChange();
  memory_.set_cursor_shape(shape);
  Changed();
}

void DrawnVideo::scroll_up(Band band, uint8_t lines, uint8_t attribute) {
  BeforeChange();
  memory_.scroll_up(band, lines, attribute);
  const size_t columns = memory_.column_count();
  // Whole rows count, however narrow the band: rows 2 to 4 at 80 columns touch cells 160 up to
  // 400.
  Touch(size_t{band.top} * columns, (size_t{band.bottom} + 1) * columns);
  Changed();
}

void DrawnVideo::write_repeated(uint8_t page, uint8_t character, uint8_t attribute,
                                uint16_t count) {
  BeforeChange();
  const Position at = memory_.cursor(page).position;
  const size_t first = size_t{at.row} * memory_.column_count() + at.column;
  memory_.write_repeated(page, character, attribute, count);
  Touch(first, first + count);
  Changed();
}

void DrawnVideo::set_mode(uint8_t mode) {
  BeforeChange();
  memory_.set_mode(mode);
  TouchAll();
  Changed();
}

void DrawnVideo::store(uint16_t index, const char* characters, size_t count, uint8_t attribute) {
  BeforeChange();
  memory_.store(index, characters, count, attribute);
  Touch(index, index + count);
  Changed();
}

// One span covers all: touching 10 to 12, then 50 to 60, gives 10 to 60.
void DrawnVideo::Touch(size_t first, size_t end) {
  touched_.first = std::min(touched_.first, first);
  touched_.end = std::max(touched_.end, end);
}

DrawnVideo::Span DrawnVideo::TakeTouched() {
  const Span span = touched_;
  touched_ = Span{};
  return span;
}

int CursorFillPercent(uint16_t shape) {
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  // A start below the end line counts as a full cell; 0x0607 gives 2 lines, 25 percent.
  const int lines = end >= start ? end - start + 1 : 8;
  return std::clamp(lines * 100 / 8, 1, 100);
}

}  // namespace dos
