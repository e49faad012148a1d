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

  void OPENCONSOLE();
  void CLEARVIEWPORT();
  void SETCOLOURS(int32_t foreground, int32_t background, Where where = Where::current());
  void PLACECURSOR(int32_t row, int32_t column, Where where = Where::current());
  void SETVIEWPORT(int32_t top, int32_t bottom, Where where = Where::current());
  // The place is used only when printer echo fails.
  void SHOWTEXT(const std::string& text, Where where = Where::current());
  void SHOWNUMBER(int32_t value, Where where = Where::current());
  void ENDLINE(Where where = Where::current());
  void NEXTROW();
  void SHOWLINE(const std::string& text, Where where = Where::current());
  void SWITCHECHO();
  void RELEASESCREEN();
  void RECLAIMSCREEN();
  void CLOSECONSOLE();

  // Readable state for the other parts (the fatal stop above all).
  uint8_t cursor_row() const { return state_.cursor_row; }
  uint8_t cursor_column() const { return state_.cursor_column; }
  uint8_t viewport_bottom() const { return state_.viewport_bottom; }
  bool output_redirected() const { return state_.output_redirected; }
  bool input_redirected() const { return state_.input_redirected; }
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
  bool Monochrome() const;
  uint16_t UnderlineShape() const;

  dos::Dos& dos_;
  dos::Video& video_;
  ConsoleState state_;
  uint8_t mode_ = 3;         // the console's text mode
  uint8_t page_ = 0;         // the page visible at start
  bool ega_ = false;         // programmable palette found
  bool start_on_last_row_ = false;
};

// Draws the start screen: banner on rows 2 to 9, viewport 11 to 23.
void STARTSCREEN(Console& console);

}  // namespace console
