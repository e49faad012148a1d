// The display on Windows: 80x25 cells of display memory owned by the
// machine, drawn into the console of standard output with the Console API:
// CP437 as its Unicode characters, the attribute bytes as the console's own
// 16 colours (the PC's bits and the console's are the same; the blink bit
// is the bright background, as on an EGA with blinking off). Bursts of
// changes are drawn at most once per interval; flush brings the console up
// to date. The cursor's shape and visibility are taken from the console at
// start and given back at the end, with the colours it had.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dos/video.h"
#include "dos/video_memory.h"

namespace dos::win {

class WinDisplay final : public Video {
 public:
  explicit WinDisplay(HANDLE console);
  ~WinDisplay() override;
  WinDisplay(const WinDisplay&) = delete;
  WinDisplay& operator=(const WinDisplay&) = delete;

  // The display of standard output, or null when standard output is not a
  // console whose window shows at least 80x25 cells (the console then
  // writes plain lines there).
  static std::unique_ptr<WinDisplay> ForStdout();

  ModeInfo mode() override { return memory_.mode(); }
  uint8_t rows() override { return memory_.rows(); }
  CursorInfo cursor(uint8_t page) override { return memory_.cursor(page); }
  void place_cursor(uint8_t page, Position position) override;
  void set_cursor_shape(uint16_t shape) override;
  void scroll_up(Band band, uint8_t lines, uint8_t attribute) override;
  void write_repeated(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) override;
  void set_mode(uint8_t mode) override;
  bool has_palette() override { return memory_.has_palette(); }
  void set_palette(const Palette& palette) override { memory_.set_palette(palette); }
  void store(uint16_t index, const char* characters, size_t count, uint8_t attribute) override;
  Cell cell(uint16_t index) override { return memory_.cell(index); }
  void set_cursor_word(uint8_t page, Position position) override {
    memory_.set_cursor_word(page, position);
  }
  void flush() override;
  void resync() override;

  const MemoryVideo& memory() const { return memory_; }

 private:
  void Changed();
  void Draw();
  void ShowCursor();

  HANDLE console_;
  MemoryVideo memory_;
  COORD origin_{};  // the window's top left cell
  CONSOLE_CURSOR_INFO start_cursor_{};
  WORD start_attributes_ = 0x07;
  bool dirty_ = false;
  bool touched_ = false;
  ULONGLONG last_draw_ms_ = 0;
  std::vector<CHAR_INFO> buffer_;
};

}  // namespace dos::win
