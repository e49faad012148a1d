// The console's item output driven by the input bytes: each operation is one
// byte, followed by its arguments. A plain model of the screen (cells, cursor,
// viewport, colours, the redirected stream and the printer) runs beside it;
// after every operation the two must agree, the cursor must lie on the screen
// (rows 1 to 25, columns 1 to 81), and every write into display memory must
// lie inside the 80x25 screen. A range error leaves the console unchanged.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "dos/video_memory.h"
#include "fail/errors.h"
#include "fail/raise.h"
#include "fuzz_check.h"
#include "fuzz_dos.h"

namespace {

// Turns the input bytes into console calls and runs each one on the real console and on a simple
// model, comparing the two after each call. The model acts first, so its verdict on the arguments
// is known before the console accepts or raises. CheckingVideo sits under the console and stops a
// bad display write at the moment it happens, while ConsoleDos collects what goes to standard
// output and the printer. Those two byte streams are compared once, after the console is closed.
constexpr int kRows = 25;
constexpr int kColumns = 80;

// Display memory that refuses, loudly, any write outside the screen.
class CheckingVideo : public dos::MemoryVideo {
 public:
  using MemoryVideo::MemoryVideo;
  void store(uint16_t index, const char* characters, size_t count, uint8_t attribute) override {
    // The index counts cells from 0 in row order, so 1990 with 15 characters would end at 2005,
    // past the 2000 cells, and fails.
    FUZZ_CHECK(size_t{index} + count <= size_t{kRows} * kColumns);
    // One run never passes the end of its row.
    FUZZ_CHECK(count == 0 || index / kColumns == (index + count - 1) / kColumns);
    MemoryVideo::store(index, characters, count, attribute);
  }
  // The band's edges count from 0 and are inclusive, which is why bottom and right must stay below
  // 25 and 80.
  void scroll_up(dos::Band band, uint8_t lines, uint8_t attribute) override {
    FUZZ_CHECK(band.top <= band.bottom && band.bottom < kRows);
    FUZZ_CHECK(band.left <= band.right && band.right < kColumns);
    MemoryVideo::scroll_up(band, lines, attribute);
  }
  void write_repeated(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) override {
    // The run starts at the page's own cursor, so that is read first: from column 70 a count of 10
    // just fits and 11 breaks the check.
    const dos::Position at = cursor(page).position;
    FUZZ_CHECK(at.row < kRows && at.column + size_t{count} <= kColumns);
    MemoryVideo::write_repeated(page, character, attribute, count);
  }
  void place_cursor(uint8_t page, dos::Position position) override {
    FUZZ_CHECK(position.row < kRows && position.column < kColumns);
    MemoryVideo::place_cursor(page, position);
  }
  void set_cursor_word(uint8_t page, dos::Position position) override {
    // Column 80 (counted from 0) is the word behind a full row.
    FUZZ_CHECK(position.row < kRows && position.column <= kColumns);
    MemoryVideo::set_cursor_word(page, position);
  }
};

// Standard output and the printer as the console sees them.
class ConsoleDos : public tw_fuzz::RefusingDos {
 public:
  bool redirected = false;
  std::string stream;
  std::string printer;

  dos::Status device_info(dos::Handle handle, uint16_t& info) override {
    if (handle == dos::kStdIn || handle == dos::kStdOut) {
      // Bit 7 marks a device, so clearing it for standard output is what makes output look
      // redirected. Standard input stays a device either way.
      info = redirected && handle == dos::kStdOut ? 0x0002 : 0x0083;
      return dos::Status::Ok();
    }
    return No();
  }
  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    const char* bytes = static_cast<const char*>(buffer);
    if (handle == dos::kStdOut) {
      stream.append(bytes, count);
    } else if (handle == dos::kStdPrn) {
      printer.append(bytes, count);
    } else {
      done = 0;
      return No();
    }
    done = count;
    return dos::Status::Ok();
  }
};

// The screen as the rules describe it.
struct Model {
  std::array<dos::Cell, kRows * kColumns> cells{};
  // Rows and columns count from 1. Column 81 means that the row is full and the line end is still
  // to come. Row 25 starts outside the viewport.
  int row = 1, column = 1, top = 1, bottom = 24;
  int foreground = 7, background = 0;
  uint8_t attribute = 0x07;
  bool redirected = false, prepared = false, start_on_last = false, echo = false;
  int stream_column = 1;
  std::string stream, printer;

  dos::Cell& at(int r, int c) { return cells[static_cast<size_t>((r - 1) * kColumns + c - 1)]; }
  void Blank(int r) {
    for (int c = 1; c <= kColumns; ++c) at(r, c) = {0x20, attribute};
  }
  void Scroll() {
    for (int r = top; r < bottom; ++r) {
      for (int c = 1; c <= kColumns; ++c) at(r, c) = at(r + 1, c);
    }
    Blank(bottom);
  }
  // The scroll owed by a start on the last row waits for the first display output and happens
  // once. It uses the viewport and attribute in force by then, so colours set beforehand show in
  // the blanked row.
  void Prepare() {
    if (prepared) return;
    prepared = true;
    if (start_on_last) Scroll();
  }
  void LineEnd() {
    if (redirected) {
      stream += "\r\n";
      stream_column = 1;
      return;
    }
    Prepare();
    column = 1;
    // From row 25 the cursor goes back to the viewport's bottom row, which is scrolled to make
    // room; row 25 itself moves only if it belongs to the viewport.
    if (row == kRows) {
      row = bottom;
      Scroll();
    } else if (row == bottom) {
      Scroll();
    } else {
      ++row;
    }
    if (echo) printer += "\r\n";
  }
  // An item that does not fit in the rest of the line starts on a new one, unless it is already at
  // column 1. At column 75 there is room for 6, so 10 characters move down whole. Redirected text
  // is never split: after 100 characters from column 1 the room is 0, and the next item that is
  // not empty begins a new line.
  void Item(const std::string& text) {
    const int length = static_cast<int>(text.size());
    if (redirected) {
      const int room = std::max(0, kColumns + 1 - stream_column);
      if (length > room && stream_column != 1) LineEnd();
      stream += text;
      stream_column += length;
      return;
    }
    Prepare();
    if (length > kColumns + 1 - column && column != 1) LineEnd();
    for (char ch : text) {
      // The wrap comes before a character, not after one, so text ending exactly in column 80
      // leaves the cursor at 81 without scrolling.
      if (column == kColumns + 1) LineEnd();
      at(row, column) = {static_cast<uint8_t>(ch), attribute};
      ++column;
      if (echo) {
        // The printer gets a line feed behind every carriage return.
        printer += ch;
        if (ch == '\r') printer += '\n';
      }
    }
  }
  bool Colours(int f, int b) {
    if (f < 0 || f > 31 || b < 0 || b > 15) return false;
    foreground = f;
    background = b;
    // Foregrounds 16 to 31 set the top bit and keep their low four bits, while the background
    // keeps three. Colours 30 and 9 give 0x80 + 0x10 + 0x0E = 0x9E, yet background still records
    // 9.
    attribute = static_cast<uint8_t>((f >= 16 ? 0x80 : 0) | (b % 8) << 4 | (f % 16));
    return true;
  }
  bool Place(int r, int c) {
    // The range test comes before Prepare, so a refused position does not set off the delayed
    // scroll. Row 25 is allowed whatever the viewport is.
    if (!((r >= top && r <= bottom) || r == kRows) || c < 1 || c > kColumns) return false;
    Prepare();
    row = r;
    column = c;
    return true;
  }
  bool Viewport(int t, int b) {
    // With redirected output the call is accepted and ignored, even for rows out of range, so this
    // test must precede the range check.
    if (redirected) return true;
    if (t < 1 || t > b || b > kRows) return false;
    top = t;
    bottom = b;
    row = t;
    column = 1;
    return true;
  }
  void Clear() {
    Prepare();
    for (int r = top; r <= bottom; ++r) Blank(r);
    // Row 25 is cleared too, even when the viewport ends above it.
    Blank(kRows);
    row = top;
    column = 1;
  }
  // Unlike LineEnd, this neither scrolls nor prepares the screen: on the viewport's bottom row
  // only the column changes.
  void NextRow() {
    column = 1;
    if (row == kRows) {
      row = bottom;
    } else if (row != bottom) {
      ++row;
    }
  }
};

std::string Number(int32_t value) {
  // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits. 5 gives
  // " 5 " and -5 gives "-5 ".
  const int64_t wide = value;
  return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide) + " ";
}

// The input, byte by byte; past its end every byte is zero.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
  std::string text() {
    // Lengths reach 169, enough to fill two whole rows from column 1 and run on into a third.
    const size_t length = std::min<size_t>(next() % 170, size - at);
    std::string s(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return s;
  }
};

void CheckAgainstModel(const console::Console& console, const Model& m,
                       const CheckingVideo& video) {
  const console::ConsoleState& s = console.state();
  FUZZ_CHECK(s.cursor_row >= 1 && s.cursor_row <= kRows);
  FUZZ_CHECK(s.cursor_column >= 1 && s.cursor_column <= kColumns + 1);
  FUZZ_CHECK(1 <= s.viewport_top && s.viewport_top <= s.viewport_bottom &&
             s.viewport_bottom <= kRows);
  // Row 25 is the one place where the cursor may stand outside the viewport.
  FUZZ_CHECK((s.cursor_row >= s.viewport_top && s.cursor_row <= s.viewport_bottom) ||
             s.cursor_row == kRows);
  FUZZ_CHECK(s.cursor_row == m.row && s.cursor_column == m.column);
  FUZZ_CHECK(s.viewport_top == m.top && s.viewport_bottom == m.bottom);
  FUZZ_CHECK(s.foreground == m.foreground && s.background == m.background);
  FUZZ_CHECK(s.attribute == m.attribute);
  FUZZ_CHECK(s.printer_echo == m.echo);
  FUZZ_CHECK(video.cells().size() == m.cells.size());
  // Two bytes a cell means no padding, so comparing raw memory compares just characters and
  // attributes. The size check above keeps the comparison within both arrays.
  static_assert(sizeof(dos::Cell) == 2);
  FUZZ_CHECK(std::memcmp(m.cells.data(), video.cells().data(), sizeof m.cells) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t setup = in.next();

  dos::MemoryVideo::Setup screen;
  screen.cursor = {static_cast<uint8_t>(in.next() % kRows),
                   static_cast<uint8_t>(in.next() % kColumns)};
  CheckingVideo video(screen);
  // Text left on the screen by whatever ran before, so that a cell written
  // or blanked where it should not be shows.
  video.Fill({'.', 0x1E});
  ConsoleDos machine;
  machine.redirected = setup & 1;

  Model m;
  m.cells.fill({'.', 0x1E});
  m.redirected = machine.redirected;
  m.row = screen.cursor.row + 1;
  m.column = screen.cursor.column + 1;
  // A start on row 25 is modelled as row 24 with a scroll still owed, which Prepare pays at the
  // first output.
  if (m.row == kRows) {
    m.start_on_last = true;
    m.row = kRows - 1;
  }

  console::Console console(machine, video);
  console.OPENCONSOLE();
  // Checked before any operation, so opening the console must leave the screen's old text
  // untouched.
  CheckAgainstModel(console, m, video);

  for (int ops = 0; in.more() && ops < 2000; ++ops) {
    const uint8_t op = in.next() % 10;
    const console::ConsoleState before = console.state();
    bool valid = true;
    try {
      switch (op) {
        case 0: {
          const std::string text = in.text();
          m.Item(text);
          console.SHOWTEXT(text);
          break;
        }
        case 1: {
          uint32_t raw = 0;
          // The low byte comes first: 1, 0, 0, 0 gives 1, and four bytes of 0xFF give -1.
          for (int i = 0; i < 4; ++i) raw |= uint32_t{in.next()} << (8 * i);
          const int32_t value = static_cast<int32_t>(raw);
          FUZZ_CHECK(console::NumberText(value) == Number(value));
          m.Item(Number(value));
          console.SHOWNUMBER(value);
          break;
        }
        case 2:
          m.LineEnd();
          console.ENDLINE();
          break;
        case 3: {
          // The foreground runs from -3 to 34 and the background from -2 to 17, so both sides of
          // each limit are tried. The cursor and viewport cases below overshoot their ranges in
          // the same way.
          const int f = in.next() % 38 - 3;
          const int b = in.next() % 20 - 2;
          valid = m.Colours(f, b);
          console.SETCOLOURS(f, b);
          break;
        }
        case 4: {
          const int r = in.next() % 30 - 2;
          const int c = in.next() % 86 - 2;
          valid = m.Place(r, c);
          console.PLACECURSOR(r, c);
          break;
        }
        case 5: {
          const int t = in.next() % 29 - 1;
          const int b = in.next() % 29 - 1;
          valid = m.Viewport(t, b);
          console.SETVIEWPORT(t, b);
          break;
        }
        case 6:
          m.Clear();
          console.CLEARVIEWPORT();
          break;
        case 7:
          m.NextRow();
          console.NEXTROW();
          break;
        case 8: {
          const std::string text = in.text();
          m.Item(text);
          m.LineEnd();
          console.SHOWLINE(text);
          break;
        }
        case 9:
          m.echo = !m.echo;
          console.SWITCHECHO();
          break;
      }
      // Reached only if the console did not raise, so the model must have accepted the values as
      // well. A broken check aborts instead of throwing, so the handler below cannot swallow it.
      FUZZ_CHECK(valid);
    } catch (const fail::Raised& stop) {
      // Only a value out of range stops, and it changes nothing.
      FUZZ_CHECK(!valid);
      FUZZ_CHECK(stop.reason == fail::ErrorCode(fail::kIllegalFunctionCall));
      // Compares the whole state with the copy taken before the call, and the model check below
      // then covers the screen cells.
      FUZZ_CHECK(console.state() == before);
    }
    CheckAgainstModel(console, m, video);
  }
  console.CLOSECONSOLE();
  // Compared after closing, so anything the console writes while it closes counts too.
  FUZZ_CHECK(machine.stream == m.stream);
  // The printer hears only what the display shows.
  FUZZ_CHECK(machine.printer == m.printer);
  return 0;
}
