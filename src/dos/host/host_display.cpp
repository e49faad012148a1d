#include "dos/host/host_display.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dos/display_cp437.h"
#include "dos/host/host_cursor_query.h"
#include "dos/host/host_terminal.h"

namespace dos::host {

namespace {

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

bool NameSaysUtf8(const char* value) {
  if (!value) return false;
  std::string text(value);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set decides.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return NameSaysUtf8(value);
  }
  return false;
}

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

bool TermIsDumb() {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "dumb") == 0;
}

}  // namespace

HostDisplay::HostDisplay(Options options) : options_(options) {
  options_.hidden_rows = std::clamp(options_.hidden_rows, 0, kRows - 1);
  // The console starts on the first row shown.
  if (options_.hidden_rows > 0) {
    memory_.place_cursor(0, {static_cast<uint8_t>(options_.hidden_rows), 0});
  }
}

HostDisplay::~HostDisplay() {
  flush();
  if (touched_ && !failed_) {
    Emit(cursor_shown_ == 1 ? "\x1b[0m" : "\x1b[0m\x1b[?25h");
    NoteTerminalReleased();
  }
}

void HostDisplay::Suspend() {
  flush();
  if (!touched_ || failed_) return;
  out_.clear();
  MoveTo(kRows - 1, 0);
  out_ += "\x1b[0m\x1b[?25h\r\n";
  Emit(out_);
  out_.clear();
}

void HostDisplay::Resume() {
  if (!touched_ || failed_) return;
  // Nothing is known of the terminal any more.
  shown_.clear();
  term_row_ = term_column_ = -1;
  term_attribute_ = -1;
  cursor_shown_ = -1;
  Draw();
}

bool HostDisplay::Suitable(int fd) {
  if (!isatty(fd) || TermIsDumb()) return false;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  return size.ws_row >= kRows - 1 && size.ws_col >= kColumns;
}

HostDisplay::Options HostDisplay::OptionsFor(int fd) {
  Options options;
  options.fd = fd;
  options.utf8 = LocaleIsUtf8();
  const char* no_colour = std::getenv("NO_COLOR");
  options.colour = !(no_colour && *no_colour) && !TermIsDumb();
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row < kRows) {
    options.hidden_rows = kRows - size.ws_row;
  }
  options.input_fd = STDIN_FILENO;
  options.ask_cursor = isatty(STDIN_FILENO) != 0;
  return options;
}

std::unique_ptr<HostDisplay> HostDisplay::ForStdout() {
  if (!Suitable(STDOUT_FILENO)) return nullptr;
  return std::make_unique<HostDisplay>(OptionsFor(STDOUT_FILENO));
}

void HostDisplay::place_cursor(uint8_t page, Position position) {
  DrawIfDue();
  memory_.place_cursor(page, position);
  Changed();
}

void HostDisplay::set_cursor_shape(uint16_t shape) {
  DrawIfDue();
  memory_.set_cursor_shape(shape);
  Changed();
}

void HostDisplay::scroll_up(Band band, uint8_t lines, uint8_t attribute) {
  DrawIfDue();
  memory_.scroll_up(band, lines, attribute);
  const size_t columns = memory_.column_count();
  Touch(band.top * columns, (size_t{band.bottom} + 1) * columns);
  Changed();
}

void HostDisplay::write_repeated(uint8_t page, uint8_t character, uint8_t attribute,
                                 uint16_t count) {
  DrawIfDue();
  const Position at = memory_.cursor(page).position;
  const size_t first = size_t{at.row} * memory_.column_count() + at.column;
  memory_.write_repeated(page, character, attribute, count);
  Touch(first, first + count);
  Changed();
}

void HostDisplay::set_mode(uint8_t mode) {
  DrawIfDue();
  memory_.set_mode(mode);
  Touch(0, memory_.cells().size());
  Changed();
}

void HostDisplay::store(uint16_t index, const char* characters, size_t count, uint8_t attribute) {
  DrawIfDue();
  memory_.store(index, characters, count, attribute);
  Touch(index, index + count);
  Changed();
}

void HostDisplay::Touch(size_t first, size_t end) {
  touched_first_ = std::min(touched_first_, first);
  touched_end_ = std::max(touched_end_, end);
}

// A change comes at the start of the program's next step: the screen it
// replaces is the one that stood while the step before ran, so that one is
// drawn when a draw is due. Drawing the screen after the change would show,
// run after run, the status line the next file has just cleared.
void HostDisplay::DrawIfDue() {
  if (!dirty_) return;
  const int64_t now = NowNs();
  if (now - last_draw_ns_ < options_.interval_ns) return;
  Draw();
  last_draw_ns_ = now;
}

void HostDisplay::Changed() {
  dirty_ = true;
  // Without an interval every change is drawn as it comes.
  if (options_.interval_ns == 0) flush();
}

void HostDisplay::flush() {
  if (!dirty_) return;
  Draw();
  last_draw_ns_ = NowNs();
}

void HostDisplay::NoteForeignOutput() {
  foreign_ = false;
  if (!options_.ask_cursor || failed_) return;
  int row = 0;
  int column = 0;
  if (!AskTerminalCursor(options_.input_fd, options_.fd, options_.ask_timeout_ms, row, column)) {
    return;
  }
  const int dos_row = row - 1 + options_.hidden_rows;
  // On the last row the program may have scrolled the terminal, by how much
  // nobody knows: then the screen is drawn again.
  if (dos_row >= kRows - 1 || column > kColumns) return;
  foreign_ = true;
  foreign_cursor_ = {static_cast<uint8_t>(dos_row), static_cast<uint8_t>(column - 1)};
}

void HostDisplay::resync() {
  term_row_ = term_column_ = -1;
  term_attribute_ = -1;
  cursor_shown_ = -1;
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
  Touch(0, memory_.cells().size());
}

uint32_t HostDisplay::Key(const Cell& cell) const {
  return options_.colour ? (uint32_t{cell.attribute} << 8 | cell.character) : cell.character;
}

void HostDisplay::MoveTo(int row, int column) {
  if (row == term_row_ && column == term_column_) return;
  out_ += "\x1b[";
  out_ += std::to_string(row + 1 - options_.hidden_rows);
  out_ += ';';
  out_ += std::to_string(column + 1);
  out_ += 'H';
  term_row_ = row;
  term_column_ = column;
}

void HostDisplay::Attribute(uint8_t attribute) {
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

void HostDisplay::Glyph(uint8_t character) {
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

void HostDisplay::Draw() {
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
  const int columns = memory_.column_count();
  // Only the cells changed since the last draw can differ from the terminal.
  size_t first = touched_first_;
  size_t end = std::min(touched_end_, cells.size());
  touched_first_ = SIZE_MAX;
  touched_end_ = 0;
  if (shown_.size() != cells.size()) {
    first = 0;
    end = cells.size();
    // Nothing known of the terminal: blank it and draw every cell.
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    shown_.assign(cells.size(), UINT32_MAX);
    term_row_ = term_column_ = -1;
    term_attribute_ = -1;
  }
  const size_t first_shown =
      static_cast<size_t>(options_.hidden_rows) * static_cast<size_t>(columns);
  for (size_t i = std::max(first, first_shown); i < end; ++i) {
    const uint32_t key = Key(cells[i]);
    if (shown_[i] == key) continue;
    const int row = static_cast<int>(i) / columns;
    const int column = static_cast<int>(i) % columns;
    // A short gap of unchanged cells in the terminal's colours is cheaper
    // written over than jumped.
    const int gap = column - term_column_;
    if (row == term_row_ && gap > 0 && gap <= kShortGap) {
      bool same_colours = true;
      for (size_t j = i - static_cast<size_t>(gap); j < i; ++j) {
        same_colours = same_colours && shown_[j] == Key(cells[j]) &&
                       (!options_.colour || cells[j].attribute == term_attribute_);
      }
      if (same_colours) {
        for (size_t j = i - static_cast<size_t>(gap); j < i; ++j) Glyph(cells[j].character);
        term_column_ = column;
      }
    }
    MoveTo(row, column);
    Attribute(cells[i].attribute);
    Glyph(cells[i].character);
    shown_[i] = key;
    // The last column leaves the terminal's cursor waiting to wrap.
    if (column + 1 >= columns) {
      term_row_ = term_column_ = -1;
    } else {
      term_column_ = column + 1;
    }
  }
  if (want_shown) {
    const Position at = memory_.display_cursor();
    MoveTo(std::max<int>(at.row, options_.hidden_rows),
           at.column < columns ? at.column : columns - 1);
    if (cursor_shown_ != 1) {
      out_ += "\x1b[?25h";
      cursor_shown_ = 1;
    }
  }
  if (out_.empty()) return;
  if (!touched_) {
    touched_ = true;
    NoteTerminalDrawn(options_.fd);
  }
  Emit(out_);
}

void HostDisplay::Emit(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(options_.fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      bytes_written_ += static_cast<uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{options_.fd, POLLOUT, 0};
      (void)poll(&wait, 1, 100);
    } else {
      // The terminal is gone (hung up, closed): the run goes on unseen.
      failed_ = true;
      NoteTerminalReleased();
      return;
    }
  }
}

}  // namespace dos::host
