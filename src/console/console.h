// The console: an 80x25 colour text screen model with one cursor, one colour
// pair and a print viewport, drawn through the machine's video services. When
// standard output is not the console, printed texts go there as plain lines.
//
// Range errors raise "Illegal function call" and leave the state unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "fail/raise.h"

namespace dos {
class Dos;
class Video;
}  // namespace dos

namespace console {

using fail::Where;

// The console's record for the whole run. Rows and columns count from 1.
struct ConsoleState {
  uint8_t cursor_row = 1;
  uint8_t cursor_column = 1;  // 81 (columns + 1): the row is full
  uint8_t screen_rows = 25;
  uint8_t screen_columns = 80;
  uint8_t viewport_top = 1;
  uint8_t viewport_bottom = 24;
  uint8_t foreground = 7;  // 16 to 31: blinking 0 to 15
  uint8_t background = 0;
  uint8_t attribute = 0x07;
  bool display_prepared = false;
  uint16_t start_cursor_shape = 0x0607;
  bool output_redirected = false;
  bool input_redirected = false;
  uint8_t stream_column = 1;
  bool printer_echo = false;
  // Standard output is redirected to a terminal that a person reads (no
  // display there): the key wait of a stop still applies.
  bool output_terminal = false;
  bool operator==(const ConsoleState&) const = default;
};

// attribute = 80h for a blinking foreground, background mod 8 in bits 4-6,
// foreground mod 16 in bits 0-3. On a monochrome EGA the background is 0
// unless the pair is reverse video.
uint8_t AttributeOf(uint8_t foreground, uint8_t background, bool monochrome_ega = false);

// The number form: sign place (blank or minus), digits, one blank.
std::string NumberText(int32_t value);

class Console {
 public:
  Console(dos::Dos& dos, dos::Video& video);

  // At program start: reads the display's state and fills the console state;
  // nothing on the screen changes.
  void OPENCONSOLE();
  // Blanks the viewport rows and row 25 with the current attribute; cursor to
  // the viewport top, column 1. The first one prepares the display.
  void CLEARVIEWPORT();
  // Sets the colours (foreground 0 to 31, background 0 to 15) and the
  // attribute for all that follows.
  void SETCOLOURS(int32_t foreground, int32_t background, Where where = Where::current());
  // Moves the cursor to a row of the viewport or row 25, column 1 to 80.
  void PLACECURSOR(int32_t row, int32_t column, Where where = Where::current());
  // Sets the print viewport (1 <= top <= bottom <= 25); cursor to its top,
  // column 1. Nothing on the screen changes.
  void SETVIEWPORT(int32_t top, int32_t bottom, Where where = Where::current());
  // Prints the text as one item: on the next row first when it does not fit
  // in the rest of this one; the cursor stays behind it. The place is used
  // only when printer echo fails.
  void SHOWTEXT(const std::string& text, Where where = Where::current());
  // Prints the number as one item in the number form (sign place, digits, one
  // blank).
  void SHOWNUMBER(int32_t value, Where where = Where::current());
  // Ends the line: column 1 of the next row, scrolling the viewport at its
  // bottom.
  void ENDLINE(Where where = Where::current());
  // Moves the cursor as a line end does but never scrolls (the fatal stop's
  // report moves the print position with it).
  void NEXTROW();
  // SHOWTEXT, then ENDLINE.
  void SHOWLINE(const std::string& text, Where where = Where::current());
  // SHOWTEXT, SHOWNUMBER, then ENDLINE (a progress line).
  void SHOWLINE(const std::string& text, int32_t value, Where where = Where::current());
  // Turns printer echo on or off (Ctrl+PrtSc).
  void SWITCHECHO();
  // Before the command interpreter runs: shows the display cursor.
  void RELEASESCREEN();
  // After the command interpreter has ended: takes the display back, its
  // cursor position as the console's own.
  void RECLAIMSCREEN();
  // At the end of the run: gives the display back, the screen as the run
  // left it and the cursor shown again.
  void CLOSECONSOLE();

  // Readable state for the other parts (the fatal stop above all).
  uint8_t cursor_row() const { return state_.cursor_row; }
  uint8_t cursor_column() const { return state_.cursor_column; }
  uint8_t viewport_bottom() const { return state_.viewport_bottom; }
  bool output_redirected() const { return state_.output_redirected; }
  bool input_redirected() const { return state_.input_redirected; }
  bool output_terminal() const { return state_.output_terminal; }
  bool printer_echo() const { return state_.printer_echo; }

  const ConsoleState& state() const { return state_; }

 private:
  void Prepare();
  void Item(const std::string& text, Where where);
  void ItemOnDisplay(const std::string& text, Where where);
  void ItemToStream(const std::string& text);
  void LineEnd(Where where);
  void DisplayLineEnd();
  void Scroll();
  void MoveDisplayCursor();
  void UpdateCursorWord();
  void Echo(const char* bytes, size_t count, Where where);
  void StreamWrite(const char* bytes, size_t count);
  // Gathers what one line puts into the redirected stream, so that the line
  // goes out in one write.
  class OneWrite;
  bool Monochrome() const;
  uint16_t UnderlineShape() const;

  dos::Dos& dos_;
  dos::Video& video_;
  ConsoleState state_;
  uint8_t mode_ = 3;  // the console's text mode
  uint8_t page_ = 0;  // the page visible at start
  bool ega_ = false;  // programmable palette found
  bool start_on_last_row_ = false;
  std::string* gathered_ = nullptr;  // the line being gathered; null: none
  // What the last viewport clear left, while nothing has drawn on the
  // display since: those rows and row 25 blank in that attribute. A clear of
  // the same rows in the same attribute would store the same cells again.
  struct Blank {
    bool known = false;
    uint8_t top = 0;
    uint8_t bottom = 0;
    uint8_t attribute = 0;
  };
  Blank blank_;
};

// Draws the start screen: banner on rows 2 to 9, viewport 11 to 23.
void STARTSCREEN(Console& console);

}  // namespace console
