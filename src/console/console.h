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

class Console {
 public:
  Console(dos::Dos& dos, dos::Video& video);

  void OPENCONSOLE();
  void CLEARVIEWPORT();
  void SETCOLOURS(int32_t foreground, int32_t background, Where where = Where::current());
  void PLACECURSOR(int32_t row, int32_t column, Where where = Where::current());
  void SETVIEWPORT(int32_t top, int32_t bottom, Where where = Where::current());
  void SHOWTEXT(const std::string& text);
  void SHOWNUMBER(int32_t value);
  void ENDLINE();
  void NEXTROW();
  void SHOWLINE(const std::string& text);
  void SWITCHECHO();
  void RELEASESCREEN();
  void RECLAIMSCREEN();
  void CLOSECONSOLE();

  // Readable state for the other parts (the fatal stop above all).
  uint8_t cursor_row() const;
  uint8_t cursor_column() const;
  uint8_t viewport_bottom() const;
  bool output_redirected() const;
  bool input_redirected() const;
  bool printer_echo() const;
};

// Draws the start screen: banner on rows 2 to 9, viewport 11 to 23.
void STARTSCREEN(Console& console);

}  // namespace console
