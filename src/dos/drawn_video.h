// A display that a host draws from display memory: the machine's cells in a
// MemoryVideo, every service of the video BIOS answered from it, and the
// cells each change touched, so that the host draws only those. Each change
// is bracketed by BeforeChange and Changed, where the host decides when to
// draw (a terminal, a console window).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/video.h"
#include "dos/video_memory.h"

namespace dos {

class DrawnVideo : public Video {
 public:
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

  const MemoryVideo& memory() const { return memory_; }

 protected:
  // Before display memory changes, and after.
  virtual void BeforeChange() {}
  virtual void Changed() = 0;

  // The cells changed since the last TakeTouched: from `first` to before
  // `end`; first >= end when none did.
  struct Span {
    size_t first = SIZE_MAX;
    size_t end = 0;
  };
  Span TakeTouched();
  void TouchAll() { Touch(0, memory_.cells().size()); }

  MemoryVideo memory_;

 private:
  void Touch(size_t first, size_t end);

  Span touched_;
};

// The share of a character cell, in percent (1 to 100), that a cursor shape
// fills: its scan lines counted in a cell of 8.
int CursorFillPercent(uint16_t shape);

}  // namespace dos
