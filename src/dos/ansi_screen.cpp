#include "dos/ansi_screen.h"

#include <algorithm>
#include <cstring>

#include "dos/display_cp437.h"

namespace dos {

namespace {

// The PC's colour numbers in the order of the terminal's SGR colours.
constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kRows = 25;
constexpr int kColumns = 80;
// Cells written over in place of a cursor jump (which costs 8 bytes).
constexpr int kShortGap = 4;
// What the terminal shows in a cell another program may have written: no
// cell's key, so the cell is drawn again once the run writes it, and not
// before.
constexpr uint32_t kForeign = UINT32_MAX - 1;

bool NameSaysUtf8(const char* value) {
  std::string text(value);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

}  // namespace

AnsiScreen::AnsiScreen(const Options& options) : options_(options) {
  options_.hidden_rows = std::clamp(options_.hidden_rows, 0, kRows - 1);
  // The console starts on the first row shown.
  if (options_.hidden_rows > 0) {
    memory_.place_cursor(0, {static_cast<uint8_t>(options_.hidden_rows), 0});
  }
}

void AnsiScreen::Finish() {
  flush();
  if (touched_ && !failed_) {
    Emit(cursor_shown_ == 1 ? "\x1b[0m" : "\x1b[0m\x1b[?25h");
    Released();
  }
}

void AnsiScreen::Suspend() {
  flush();
  if (!touched_ || failed_) return;
  out_.clear();
  MoveTo(kRows - 1, 0);
  out_ += "\x1b[0m\x1b[?25h\r\n";
  Emit(out_);
  out_.clear();
}

void AnsiScreen::Resume() {
  if (!touched_ || failed_) return;
  // Nothing is known of the terminal any more.
  shown_.clear();
  Forget();
  Draw();
}

// A change comes at the start of the program's next step: the screen it
// replaces is the one that stood while the step before ran, so that one is
// drawn when a draw is due. Drawing the screen after the change would show,
// run after run, the status line the next file has just cleared.
void AnsiScreen::BeforeChange() {
  if (!dirty_) return;
  const int64_t now = NowNs();
  if (now - last_draw_ns_ < options_.interval_ns) return;
  Draw();
  last_draw_ns_ = now;
}

void AnsiScreen::Changed() {
  dirty_ = true;
  // Without an interval every change is drawn as it comes.
  if (options_.interval_ns == 0) flush();
}

void AnsiScreen::flush() {
  if (!dirty_) return;
  Draw();
  last_draw_ns_ = NowNs();
}

void AnsiScreen::NoteForeignCursor(int row, int column) {
  foreign_ = false;
  if (failed_) return;
  const int dos_row = row - 1 + options_.hidden_rows;
  // On the last row the program may have scrolled the terminal, by how much
  // nobody knows: then the screen is drawn again.
  if (dos_row >= kRows - 1 || column > kColumns) return;
  foreign_ = true;
  foreign_cursor_ = {static_cast<uint8_t>(dos_row), static_cast<uint8_t>(column - 1)};
}

void AnsiScreen::Forget() {
  term_row_ = term_column_ = -1;
  term_attribute_ = -1;
  cursor_shown_ = -1;
}

void AnsiScreen::resync() {
  Forget();
  dirty_ = true;
  if (foreign_ && !shown_.empty()) {
    foreign_ = false;
    // What the program printed went from where the cursor was handed over
    // to where it stands now; those rows are the program's.
    const Position from = memory_.display_cursor();
    const size_t first = std::min(from.row, foreign_cursor_.row);
    const size_t last = std::max(from.row, foreign_cursor_.row);
    const size_t columns = memory_.column_count();
    for (size_t i = first * columns; i < (last + 1) * columns && i < shown_.size(); ++i) {
      shown_[i] = kForeign;
    }
    memory_.place_cursor(memory_.visible_page(), foreign_cursor_);
    return;
  }
  foreign_ = false;
  shown_.clear();
  TouchAll();
}

uint32_t AnsiScreen::Key(const Cell& cell) const {
  return options_.colour ? (uint32_t{cell.attribute} << 8 | cell.character) : cell.character;
}

void AnsiScreen::MoveTo(int row, int column) {
  if (row == term_row_ && column == term_column_) return;
  out_ += "\x1b[";
  out_ += std::to_string(row + 1 - options_.hidden_rows);
  out_ += ';';
  out_ += std::to_string(column + 1);
  out_ += 'H';
  term_row_ = row;
  term_column_ = column;
}

void AnsiScreen::Attribute(uint8_t attribute) {
  if (!options_.colour || attribute == term_attribute_) return;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  out_ += (attribute & 0x80) ? "\x1b[0;5;" : "\x1b[0;";
  out_ += std::to_string(foreground < 8 ? 30 + kSgrColour[foreground]
                                        : 90 + kSgrColour[foreground - 8]);
  out_ += ';';
  out_ += std::to_string(40 + kSgrColour[background]);
  out_ += 'm';
  term_attribute_ = attribute;
}

void AnsiScreen::Glyph(uint8_t character) {
  if (options_.utf8) {
    char bytes[4];
    out_.append(bytes, Cp437ToUtf8(character, bytes));
    return;
  }
  // Plain bytes, but never a control byte (C0, DEL or C1) that the terminal
  // would take as a command.
  if (character == 0) {
    out_ += ' ';
  } else if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
    out_ += '?';
  } else {
    out_ += static_cast<char>(character);
  }
}

void AnsiScreen::Draw() {
  dirty_ = false;
  if (failed_) return;
  ++draws_;
  out_.clear();
  const bool want_shown = CursorShown(memory_.cursor_shape());
  if (!want_shown && cursor_shown_ != 0) {
    out_ += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  const std::vector<Cell>& cells = memory_.cells();
  const size_t columns = memory_.column_count();
  // Only the cells changed since the last draw can differ from the terminal.
  const Span touched = TakeTouched();
  size_t first = touched.first;
  size_t end = std::min(touched.end, cells.size());
  if (shown_.size() != cells.size()) {
    first = 0;
    end = cells.size();
    // Nothing known of the terminal: blank it and draw every cell.
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    shown_.assign(cells.size(), UINT32_MAX);
    term_row_ = term_column_ = -1;
    term_attribute_ = -1;
  }
  const size_t first_shown = static_cast<size_t>(options_.hidden_rows) * columns;
  for (size_t i = std::max(first, first_shown); i < end; ++i) {
    const uint32_t key = Key(cells[i]);
    if (shown_[i] == key) continue;
    const int row = static_cast<int>(i / columns);
    const int column = static_cast<int>(i % columns);
    // A short gap of unchanged cells in the terminal's colours is cheaper
    // written over than jumped.
    const int gap = column - term_column_;
    if (row == term_row_ && gap > 0 && gap <= kShortGap) {
      const size_t gap_first = i - static_cast<size_t>(gap);
      bool same_colours = true;
      for (size_t j = gap_first; j < i; ++j) {
        same_colours = same_colours && shown_[j] == Key(cells[j]) &&
                       (!options_.colour || cells[j].attribute == term_attribute_);
      }
      if (same_colours) {
        for (size_t j = gap_first; j < i; ++j) Glyph(cells[j].character);
        term_column_ = column;
      }
    }
    MoveTo(row, column);
    Attribute(cells[i].attribute);
    Glyph(cells[i].character);
    shown_[i] = key;
    // The last column leaves the terminal's cursor waiting to wrap.
    if (static_cast<size_t>(column) + 1 >= columns) {
      term_row_ = term_column_ = -1;
    } else {
      term_column_ = column + 1;
    }
  }
  if (want_shown) {
    const Position at = memory_.display_cursor();
    MoveTo(std::max<int>(at.row, options_.hidden_rows),
           at.column < columns ? at.column : static_cast<int>(columns) - 1);
    if (cursor_shown_ != 1) {
      out_ += "\x1b[?25h";
      cursor_shown_ = 1;
    }
  }
  if (out_.empty()) return;
  if (!touched_) {
    touched_ = true;
    Drawing();
  }
  Emit(out_);
}

void AnsiScreen::Emit(const std::string& bytes) {
  if (Send(bytes)) return;
  failed_ = true;
  Released();
}

bool TermIsDumb(const char* term) { return term && std::strcmp(term, "dumb") == 0; }

bool AnsiScreenFits(int rows, int columns) { return rows >= kRows - 1 && columns >= kColumns; }

AnsiScreen::Options AnsiScreenOptions(const Variable& variable, int rows) {
  AnsiScreen::Options options;
  options.utf8 = false;
  // The first of LC_ALL, LC_CTYPE and LANG that is set decides.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = variable(name);
    if (value && *value) {
      options.utf8 = NameSaysUtf8(value);
      break;
    }
  }
  const char* no_colour = variable("NO_COLOR");
  options.colour = !(no_colour && *no_colour) && !TermIsDumb(variable("TERM"));
  if (rows < kRows) options.hidden_rows = kRows - rows;
  return options;
}

bool ParseCursorReport(std::string_view bytes, int& row, int& column) {
  for (size_t start = 0; start + 1 < bytes.size(); ++start) {
    if (bytes[start] != '\x1b' || bytes[start + 1] != '[') continue;
    int values[2] = {0, 0};
    int which = 0;
    int digits = 0;
    for (size_t i = start + 2; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9' && values[which] < 10000) {
        values[which] = values[which] * 10 + (c - '0');
        ++digits;
      } else if (c == ';' && which == 0 && digits > 0) {
        which = 1;
        digits = 0;
      } else if (c == 'R' && which == 1 && digits > 0) {
        row = values[0];
        column = values[1];
        return row > 0 && column > 0;
      } else {
        break;
      }
    }
  }
  return false;
}

}  // namespace dos
