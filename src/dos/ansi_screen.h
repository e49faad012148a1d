// The display drawn on a terminal that takes ANSI escape sequences: 80x25
// cells of display memory; a terminal of 24 rows shows rows 2 to 25 (row 1
// stays blank for the whole run). Only the cells that differ from what the
// terminal shows are drawn; bursts of changes are drawn at most once per
// interval (checked at each change, no thread), and flush brings the
// terminal up to date. CP437 becomes UTF-8 (plain bytes where the terminal
// takes no UTF-8), attributes become the 16 colours with blink (none
// without colour). The cursor is hidden while the program runs and shown
// again at the end; no alternate screen, so the run's last screen stays.
// The host gives the bytes to its terminal and the time of its clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drawn_video.h"

namespace dos {

class AnsiScreen : public DrawnVideo {
 public:
  struct Options {
    bool utf8 = true;
    bool colour = true;
    int64_t interval_ns = 4'000'000;  // least time between two coalesced draws
    int hidden_rows = 0;              // rows from the top that the terminal does not show
  };

  explicit AnsiScreen(const Options& options);
  AnsiScreen(const AnsiScreen&) = delete;
  AnsiScreen& operator=(const AnsiScreen&) = delete;

  void flush() override;
  // After another program printed: with the terminal's answer of where its
  // cursor stands (NoteForeignCursor), the cursor goes there and the rows
  // the program may have written keep what it wrote until the run writes
  // them itself; without one, the whole screen is drawn again.
  void resync() override;

  // Another program has just ended that may have printed on the terminal:
  // where the terminal says its cursor stands now (row and column counted
  // from 1), for the next resync. Forget drops what an earlier one said,
  // for a program after which the terminal gave no answer.
  void NoteForeignCursor(int row, int column);
  void ForgetForeignCursor() { foreign_ = false; }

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
  // The draws made.
  uint64_t draws() const { return draws_; }

 protected:
  // The host's terminal: takes the bytes whole, or returns false when it is
  // gone (then the run goes on unseen and nothing more is sent); its
  // monotonic clock; told when the screen begins to draw on it and when it
  // stops (given back at the end, or gone).
  virtual bool Send(const std::string& bytes) = 0;
  virtual int64_t NowNs() = 0;
  virtual void Drawing() {}
  virtual void Released() {}

  // At the end, from the host's destructor: the terminal brought up to
  // date and given back with its colours reset and its cursor shown.
  void Finish();
  // The terminal is gone.
  bool gone() const { return failed_; }

 private:
  void BeforeChange() override;
  void Changed() override;
  void Draw();
  void Emit(const std::string& bytes);
  void Glyph(uint8_t character);
  void Attribute(uint8_t attribute);
  void MoveTo(int row, int column);
  uint32_t Key(const Cell& cell) const;
  // Nothing is known any more of the terminal's cursor, colours and
  // cursor visibility.
  void Forget();

  Options options_;
  std::vector<uint32_t> shown_;  // what the terminal shows; empty: unknown
  std::string out_;
  int term_row_ = -1;  // the terminal's cursor; -1: unknown
  int term_column_ = -1;
  int term_attribute_ = -1;
  int cursor_shown_ = -1;  // the terminal's cursor visibility; -1: unknown
  bool dirty_ = false;
  bool failed_ = false;
  bool foreign_ = false;  // a foreign cursor was reported
  Position foreign_cursor_;
  bool touched_ = false;
  int64_t last_draw_ns_ = 0;
  uint64_t draws_ = 0;
};

// What the environment says of the terminal: `variable` looks a variable
// up, null when it is not set (std::getenv).
using Variable = std::function<const char*(const char*)>;

// Whether TERM names a terminal that takes no cursor controls.
bool TermIsDumb(const char* term);
// Whether a terminal of `rows` by `columns` shows the screen: 80 columns,
// and 24 rows at least.
bool AnsiScreenFits(int rows, int columns);
// The options for a terminal of `rows` rows: UTF-8 where the first of
// LC_ALL, LC_CTYPE and LANG that is set names it, colour unless NO_COLOR is
// set or TERM is dumb, and the rows the terminal's size hides.
AnsiScreen::Options AnsiScreenOptions(const Variable& variable, int rows);

// The terminal's cursor asked of the terminal itself (the device status
// report), and its answer "ESC [ row ; column R", found behind whatever
// came before it in `bytes` (keys typed meanwhile); row and column counted
// from 1.
constexpr std::string_view kCursorQuestion = "\x1b[6n";
bool ParseCursorReport(std::string_view bytes, int& row, int& column);

// A terminal put back whatever the screen left there: CAN ends a sequence
// cut off half-way, then the default colours and a shown cursor.
constexpr std::string_view kTerminalRestore = "\x18\x1b[0m\x1b[?25h";

}  // namespace dos
