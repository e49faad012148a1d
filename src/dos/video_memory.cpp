#include "dos/video_memory.h"

#include <algorithm>

namespace dos {

MemoryVideo::MemoryVideo() : MemoryVideo(Setup{}) {}

MemoryVideo::MemoryVideo(const Setup& setup) { Reset(setup); }

void MemoryVideo::Reset(const Setup& setup) {
  // At least one row and column, so cells_ is never empty. The palette and the set counters
  // survive a Reset.
  rows_ = std::max<uint8_t>(setup.rows, 1);
  columns_ = std::max<uint8_t>(setup.columns, 1);
  mode_ = setup.mode;
  page_ = setup.page & 7;
  has_palette_ = setup.has_palette;
  has_row_function_ = setup.has_row_function;
  shape_ = setup.shape;
  words_.fill(Position{});
  words_[page_] = setup.cursor;
  display_cursor_ = setup.cursor;
  cells_.assign(size_t{rows_} * columns_, Cell{});
}

void MemoryVideo::Fill(Cell cell) { std::fill(cells_.begin(), cells_.end(), cell); }

ModeInfo MemoryVideo::mode() { return {mode_, columns_, page_}; }

// Without the row function the answer is 25 even when the grid has, say, 43 rows; row_count()
// tells the real number.
uint8_t MemoryVideo::rows() { return has_row_function_ ? rows_ : 25; }

CursorInfo MemoryVideo::cursor(uint8_t page) { return {words_[page & 7], shape_}; }

void MemoryVideo::place_cursor(uint8_t page, Position position) {
  words_[page & 7] = position;
  if ((page & 7) == page_) display_cursor_ = position;
}

void MemoryVideo::set_cursor_shape(uint16_t shape) { shape_ = shape; }

void MemoryVideo::scroll_up(Band band, uint8_t lines, uint8_t attribute) {
  const int bottom = std::min<int>(band.bottom, rows_ - 1);
  const int right = std::min<int>(band.right, columns_ - 1);
  if (band.top > bottom || band.left > right) return;
  const int height = bottom - band.top + 1;
  const int shift = (lines == 0 || lines >= height) ? height : lines;
  const Cell blank{0x20, attribute};
  for (int row = band.top; row <= bottom; ++row) {
    Cell* target = &cells_[static_cast<size_t>(row * columns_)];
    const int from = row + shift;
    for (int column = band.left; column <= right; ++column) {
      target[column] =
          from <= bottom ? cells_[static_cast<size_t>(from * columns_ + column)] : blank;
    }
  }
}

void MemoryVideo::write_repeated(uint8_t page, uint8_t character, uint8_t attribute,
                                 uint16_t count) {
  const Position at = words_[page & 7];
  size_t index = size_t{at.row} * columns_ + at.column;
  // Runs on into the next row and stops at the end of the page.
  for (uint16_t i = 0; i < count && index < cells_.size(); ++i, ++index) {
    cells_[index] = {character, attribute};
  }
}

void MemoryVideo::set_mode(uint8_t mode) {
  ++mode_sets_;
  mode_ = mode;
  columns_ = (mode == 0 || mode == 1 || mode == 4 || mode == 5 || mode == 0x0D) ? 40 : 80;
  rows_ = 25;
  page_ = 0;
  words_.fill(Position{});
  display_cursor_ = Position{};
  shape_ = mode == kModeMono ? 0x0B0C : 0x0607;
  cells_.assign(size_t{rows_} * columns_, Cell{});
}

bool MemoryVideo::has_palette() { return has_palette_; }

void MemoryVideo::set_palette(const Palette& palette) {
  if (!has_palette_) return;
  ++palette_sets_;
  palette_ = palette;
}

void MemoryVideo::store(uint16_t index, const char* characters, size_t count, uint8_t attribute) {
  // Checked first, or the subtraction below would wrap round.
  if (index >= cells_.size()) return;
  const size_t n = std::min(count, cells_.size() - index);
  Cell* target = &cells_[index];
  for (size_t i = 0; i < n; ++i) {
    target[i] = {static_cast<uint8_t>(characters[i]), attribute};
  }
}

Cell MemoryVideo::cell(uint16_t index) { return index < cells_.size() ? cells_[index] : Cell{}; }

// Leaves display_cursor_ alone, unlike place_cursor.
void MemoryVideo::set_cursor_word(uint8_t page, Position position) { words_[page & 7] = position; }

}  // namespace dos
