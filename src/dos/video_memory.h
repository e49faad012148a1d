// A display that is only memory: the cells of the visible page, the cursor
// words, the display cursor and its shape. The machine draws from it; tests
// read it back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dos/video.h"

namespace dos {

class MemoryVideo : public Video {
 public:
  struct Setup {
    uint8_t rows = 25;
    uint8_t columns = 80;
    uint8_t mode = kModeText80;
    uint8_t page = 0;
    Position cursor;
    uint16_t shape = 0x0607;
    bool has_palette = true;
    bool has_row_function = true;  // 11h/30h answers
  };

  MemoryVideo();
  explicit MemoryVideo(const Setup& setup);

  ModeInfo mode() override;
  uint8_t rows() override;
  CursorInfo cursor(uint8_t page) override;
  void place_cursor(uint8_t page, Position position) override;
  void set_cursor_shape(uint16_t shape) override;
  void scroll_up(Band band, uint8_t lines, uint8_t attribute) override;
  void write_repeated(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) override;
  void set_mode(uint8_t mode) override;
  bool has_palette() override;
  void set_palette(const Palette& palette) override;
  void store(uint16_t index, const char* characters, size_t count, uint8_t attribute) override;
  Cell cell(uint16_t index) override;
  void set_cursor_word(uint8_t page, Position position) override;

  // What the display shows, for drawing and for tests.
  uint8_t row_count() const { return rows_; }
  uint8_t column_count() const { return columns_; }
  const std::vector<Cell>& cells() const { return cells_; }
  const Cell& at(uint8_t row, uint8_t column) const {
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  Position display_cursor() const { return display_cursor_; }
  uint16_t cursor_shape() const { return shape_; }
  uint8_t visible_page() const { return page_; }
  const Palette& palette() const { return palette_; }
  int mode_sets() const { return mode_sets_; }
  int palette_sets() const { return palette_sets_; }

  // Lets a test put the display into any state (another program's mode,
  // text left on the screen).
  void Reset(const Setup& setup);
  void Fill(Cell cell);

 private:
  uint8_t rows_ = 25;
  uint8_t columns_ = 80;
  uint8_t mode_ = kModeText80;
  uint8_t page_ = 0;
  bool has_palette_ = true;
  bool has_row_function_ = true;
  uint16_t shape_ = 0x0607;
  std::array<Position, 8> words_{};
  Position display_cursor_;
  std::vector<Cell> cells_;
  Palette palette_{};
  int mode_sets_ = 0;
  int palette_sets_ = 0;
};

}  // namespace dos
