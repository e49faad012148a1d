// Printing: items (texts and numbers) with the item rule, line ends with the
// scroll, on the display or into the redirected output stream, and the echo
// to the printer.
#include <algorithm>

#include "console/console.h"
#include "dos/dos.h"
#include "dos/video.h"
#include "fail/errors.h"
#include "fail/hardware_error.h"

namespace console {

void Console::SHOWTEXT(const std::string& text, Where where) { Item(text, where); }

void Console::SHOWNUMBER(int32_t value, Where where) { Item(NumberText(value), where); }

void Console::ENDLINE(Where where) { LineEnd(where); }

// Collects the pieces of one line in bytes_. The constructor takes over gathered_ only when output
// is redirected and no gathering is under way; the destructor writes only if its own object took
// over.
class Console::OneWrite {
 public:
  explicit OneWrite(Console& console) : console_(console) {
    if (console_.state_.output_redirected && !console_.gathered_) console_.gathered_ = &bytes_;
  }
  ~OneWrite() {
    if (console_.gathered_ != &bytes_) return;
    // Cleared first, or StreamWrite would append the bytes to the gathering instead of writing
    // them.
    console_.gathered_ = nullptr;
    console_.StreamWrite(bytes_.data(), bytes_.size());
  }
  OneWrite(const OneWrite&) = delete;
  OneWrite& operator=(const OneWrite&) = delete;

 private:
  Console& console_;
  std::string bytes_;
};

void Console::SHOWLINE(const std::string& text, Where where) {
  OneWrite line(*this);
  Item(text, where);
  LineEnd(where);
}

void Console::SHOWLINE(const std::string& text, int32_t value, Where where) {
  OneWrite line(*this);
  Item(text, where);
  // The number is its own item, so it may move to the next row apart from the text. "Sent" with 5
  // gives "Sent 5 ".
  Item(NumberText(value), where);
  LineEnd(where);
}

// Picks the row as DisplayLineEnd does, but at the viewport bottom it just stays there. Only the
// record changes; the display cursor is not moved.
void Console::NEXTROW() {
  state_.cursor_column = 1;
  if (state_.cursor_row == state_.screen_rows) {
    state_.cursor_row = state_.viewport_bottom;
  } else if (state_.cursor_row != state_.viewport_bottom) {
    ++state_.cursor_row;
  }
}

void Console::Item(const std::string& text, Where where) {
  if (state_.output_redirected) {
    ItemToStream(text);
  } else {
    ItemOnDisplay(text, where);
  }
}

void Console::ItemOnDisplay(const std::string& text, Where where) {
  Prepare();
  const size_t columns = state_.screen_columns;
  const size_t length = text.size();
  // At column 78 of 80 the room is 3, so a text of 4 starts on the next row. A long text already
  // at column 1 is split across rows instead.
  const size_t room = columns + 1 - state_.cursor_column;
  if (length > room && state_.cursor_column != 1) LineEnd(where);
  // What fits in the rest of the row goes into display memory as one run;
  // a full row is ended before the next character.
  if (length > 0) blank_.known = false;
  size_t done = 0;
  while (done < length) {
    // A row is ended only when another character follows. Eighty characters from column 1 leave
    // the column at 81, and the next ENDLINE moves one row, not two.
    if (state_.cursor_column > columns) LineEnd(where);
    const size_t run = std::min(length - done, columns + 1 - state_.cursor_column);
    const size_t index = (state_.cursor_row - 1) * columns + (state_.cursor_column - 1);
    video_.store(static_cast<uint16_t>(index), text.data() + done, run, state_.attribute);
    state_.cursor_column = static_cast<uint8_t>(state_.cursor_column + run);
    // The column already covers this run, so the record matches the display if Echo raises.
    if (state_.printer_echo) Echo(text.data() + done, run, where);
    done += run;
  }
  if (length > 0) UpdateCursorWord();
}

void Console::ItemToStream(const std::string& text) {
  const size_t length = text.size();
  // The column is limited to one past the width, since a larger one would take the room below zero
  // and turn it into a huge size.
  const size_t room =
      static_cast<size_t>(state_.screen_columns + 1 -
                          std::min(state_.stream_column, uint8_t(state_.screen_columns + 1)));
  if (length > room && state_.stream_column != 1) {
    StreamWrite("\r\n", 2);
    state_.stream_column = 1;
  }
  StreamWrite(text.data(), length);
  // Capped because a byte would wrap: 300 characters from column 1 would give 45 and seem to leave
  // room.
  state_.stream_column = static_cast<uint8_t>(std::min<size_t>(state_.stream_column + length, 255));
}

void Console::LineEnd(Where where) {
  if (state_.output_redirected) {
    StreamWrite("\r\n", 2);
    state_.stream_column = 1;
    return;
  }
  DisplayLineEnd();
  if (state_.printer_echo) Echo("\r", 1, where);
}

void Console::DisplayLineEnd() {
  Prepare();
  state_.cursor_column = 1;
  if (state_.cursor_row == state_.screen_rows) {
    state_.cursor_row = state_.viewport_bottom;
    Scroll();
  } else if (state_.cursor_row == state_.viewport_bottom) {
    Scroll();
  } else {
    ++state_.cursor_row;
  }
  MoveDisplayCursor();
}

void Console::Scroll() {
  blank_.known = false;
  // A viewport of one row has no row to move up, so 0 lines asks for it to be blanked.
  const uint8_t lines = state_.viewport_top == state_.viewport_bottom ? 0 : 1;
  video_.scroll_up({static_cast<uint8_t>(state_.viewport_top - 1), 0,
                    static_cast<uint8_t>(state_.viewport_bottom - 1),
                    static_cast<uint8_t>(state_.screen_columns - 1)},
                   lines, state_.attribute);
}

void Console::StreamWrite(const char* bytes, size_t count) {
  if (count == 0) return;
  if (gathered_) {
    gathered_->append(bytes, count);
    return;
  }
  size_t done = 0;
  // A stream that fails or takes less (a full disk) costs the run nothing.
  (void)dos_.write(dos::kStdOut, bytes, count, done);
}

void Console::Echo(const char* bytes, size_t count, Where where) {
  // The printer gets a line feed after every carriage return.
  size_t start = 0;
  // Sends one piece per carriage return: ab, CR, cd goes out as ab CR LF and then cd.
  while (start < count) {
    size_t end = start;
    while (end < count && bytes[end] != '\r') ++end;
    const bool return_seen = end < count;
    const std::string piece = std::string(bytes + start, end - start) + (return_seen ? "\r\n" : "");
    size_t done = 0;
    const dos::Status status = dos_.write(dos::kStdPrn, piece.data(), piece.size(), done);
    if (status.critical) fail::Raise(fail::CriticalError(dos_, status), where);
    // Unlike in StreamWrite, a short write counts as a failure here and stops the caller.
    if (!status.ok() || done < piece.size()) {
      fail::RaiseWith(fail::kDeviceIOError, "cannot write to the printer (printer echo)", where);
    }
    start = return_seen ? end + 1 : end;
  }
}

}  // namespace console
