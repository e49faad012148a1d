// The PC text display as the console uses it: the video BIOS services of
// INT 10h, the text display memory of the visible page, and the cursor word
// of the BIOS data area. Positions here are counted from 0, as the BIOS
// counts them; the console above counts from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dos {

// One character cell of the display memory: code page 437 character first,
// attribute second.
struct Cell {
  uint8_t character = 0x20;
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Position {
  uint8_t row = 0;
  uint8_t column = 0;
  bool operator==(const Position&) const = default;
};

// 0Fh: current mode, its number of columns, the visible page.
struct ModeInfo {
  uint8_t mode = 3;
  uint8_t columns = 80;
  uint8_t page = 0;
};

// 03h: the cursor position of a page and the cursor shape (start line in the
// high byte, end line in the low byte).
struct CursorInfo {
  Position position;
  uint16_t shape = 0x0607;
};

// A band of the screen for 06h, corners included.
struct Band {
  uint8_t top = 0;
  uint8_t left = 0;
  uint8_t bottom = 0;
  uint8_t right = 0;
};

// 10h/02h: the 16 palette registers and the border (overscan) register.
using Palette = std::array<uint8_t, 17>;

// Cursor shapes: bit 5 of the start line hides the cursor.
constexpr uint16_t kCursorHidden = 0x2707;
constexpr uint16_t kCursorUnderline = 0x0707;
constexpr uint16_t kCursorUnderlineMono = 0x0C0C;
constexpr bool CursorShown(uint16_t shape) { return (shape & 0x2000) == 0; }

// Modes.
constexpr uint8_t kModeText40 = 1;
constexpr uint8_t kModeText80 = 3;
constexpr uint8_t kModeMono = 7;
constexpr bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == kModeMono; }

// The EGA's standard palette: the 16 text colours, black border.
constexpr Palette kStandardPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                      0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

class Video {
 public:
  virtual ~Video() = default;

  // 0Fh
  virtual ModeInfo mode() = 0;
  // 11h/30h: the number of rows (DL + 1); 25 where the adapter lacks the
  // function.
  virtual uint8_t rows() = 0;
  // 03h
  virtual CursorInfo cursor(uint8_t page) = 0;
  // 02h: moves the display cursor and sets the page's cursor word.
  virtual void place_cursor(uint8_t page, Position position) = 0;
  // 01h
  virtual void set_cursor_shape(uint16_t shape) = 0;
  // 06h: scrolls the band up by `lines` and blanks the rows that come in
  // with the attribute; 0 lines blanks the whole band.
  virtual void scroll_up(Band band, uint8_t lines, uint8_t attribute) = 0;
  // 09h: writes the character with the attribute `count` times from the
  // page's cursor on; the cursor does not move.
  virtual void write_repeated(uint8_t page, uint8_t character, uint8_t attribute,
                              uint16_t count) = 0;
  // 00h: sets a mode, which blanks the display and homes the cursors.
  virtual void set_mode(uint8_t mode) = 0;
  // Whether the adapter has programmable palette registers (EGA and later).
  virtual bool has_palette() = 0;
  // 10h/02h
  virtual void set_palette(const Palette& palette) = 0;

  // Display memory of the visible page: `count` characters from cell `index`
  // (row × columns + column) on, each with the attribute. Cells past the end
  // of the page are not written.
  virtual void store(uint16_t index, const char* characters, size_t count, uint8_t attribute) = 0;
  virtual Cell cell(uint16_t index) = 0;
  // The BIOS data area's cursor word of a page (0040h:0050h + 2 × page):
  // what 03h reads, without moving the display cursor.
  virtual void set_cursor_word(uint8_t page, Position position) = 0;

  // Brings whatever shows the display up to date (before the program waits,
  // hands the screen over, or ends).
  virtual void flush() {}
  // Another program may have drawn on the display: whatever shows it forgets
  // what it showed and draws it whole next time.
  virtual void resync() {}
};

}  // namespace dos
