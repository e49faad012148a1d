// The display on a POSIX host: 80x25 cells of display memory owned by the
// machine, drawn on the terminal of standard output; a terminal of 24 rows
// shows rows 2 to 25 (row 1 stays blank for the whole run). Only the cells that
// differ from what the terminal shows are drawn; bursts of changes are drawn
// at most once per interval (checked at each change, no thread), and Flush
// brings the terminal up to date. CP437 becomes UTF-8 (plain bytes where the
// locale is not UTF-8), attributes become the 16 colours with blink (none
// where NO_COLOR is set or TERM is dumb). The cursor is hidden while the
// program runs and shown again at the end; no alternate screen, so the run's
// last screen stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/video.h"
#include "dos/video_memory.h"

namespace dos::host {

class HostDisplay final : public Video {
 public:
  struct Options {
    int fd = 1;
    bool utf8 = true;
    bool colour = true;
    int64_t interval_ns = 4'000'000;  // least time between two coalesced draws
    int hidden_rows = 0;              // rows from the top that the terminal does not show
    // Whether the terminal can be asked where its cursor is (standard input
    // and output are that terminal), and how long its answer may take.
    bool ask_cursor = false;
    int input_fd = 0;
    int ask_timeout_ms = 250;
  };

  explicit HostDisplay(Options options);
  ~HostDisplay() override;
  HostDisplay(const HostDisplay&) = delete;
  HostDisplay& operator=(const HostDisplay&) = delete;

  // The display of standard output, or null when standard output is not a
  // terminal of at least 80x24 or TERM is dumb (the console then writes
  // plain lines there).
  static std::unique_ptr<HostDisplay> ForStdout();
  // Whether `fd` is a terminal of at least 80 columns and 24 rows that
  // takes cursor controls.
  static bool Suitable(int fd);
  // UTF-8 from the locale variables, colour unless NO_COLOR or TERM=dumb,
  // the rows the terminal's size hides, whether its cursor can be asked.
  static Options OptionsFor(int fd);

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
  // After another program printed: with the terminal's answer of where its
  // cursor stands (NoteForeignOutput), the cursor goes there and the rows
  // the program may have written keep what it wrote until the run writes
  // them itself; without one, the whole screen is drawn again.
  void resync() override;

  // Another program has just ended that may have printed on the terminal:
  // asks the terminal where its cursor is now, for the next resync. Called
  // before the keyboard takes the terminal back.
  void NoteForeignOutput();

  // The process is about to stop for a while (Ctrl+Z): the screen brought
  // up to date, the colours reset, the cursor shown on the last row and a
  // line begun for the shell's own.
  void Suspend();
  // It goes on: the terminal shows the shell's lines now, so the whole
  // screen is drawn again.
  void Resume();

  // Nothing has been drawn or changed yet: the terminal shows what it
  // showed before the program.
  bool untouched() const { return !touched_ && !dirty_ && shown_.empty(); }

  // Figures: bytes sent to the terminal and draws made.
  uint64_t bytes_written() const { return bytes_written_; }
  uint64_t draws() const { return draws_; }
  const MemoryVideo& memory() const { return memory_; }

 private:
  void DrawIfDue();
  void Changed();
  void Touch(size_t first, size_t end);
  void Draw();
  void Emit(const std::string& bytes);
  void Glyph(uint8_t character);
  void Attribute(uint8_t attribute);
  void MoveTo(int row, int column);
  uint32_t Key(const Cell& cell) const;

  Options options_;
  MemoryVideo memory_;
  std::vector<uint32_t> shown_;  // what the terminal shows; empty: unknown
  std::string out_;
  int term_row_ = -1;  // the terminal's cursor; -1: unknown
  int term_column_ = -1;
  int term_attribute_ = -1;
  int cursor_shown_ = -1;  // the terminal's cursor visibility; -1: unknown
  bool dirty_ = false;
  size_t touched_first_ = SIZE_MAX;  // cells changed since the last draw
  size_t touched_end_ = 0;
  bool failed_ = false;
  bool foreign_ = false;  // a foreign cursor was reported
  Position foreign_cursor_;
  bool touched_ = false;
  int64_t last_draw_ns_ = 0;
  uint64_t bytes_written_ = 0;
  uint64_t draws_ = 0;
};

}  // namespace dos::host
