// The display on Windows: 80x25 cells of display memory owned by the
// machine (dos/drawn_video.h), drawn into the console of standard output
// with the Console API: CP437 as its Unicode characters, the attribute
// bytes as the console's own 16 colours (the PC's bits and the console's
// are the same; the blink bit is the bright background, as on an EGA with
// blinking off). Bursts of changes are drawn at most once per interval;
// flush brings the console up to date. The cursor's shape and visibility
// are taken from the console at start and given back at the end, with the
// colours it had.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "dos/drawn_video.h"

namespace dos::win {

class WinDisplay final : public DrawnVideo {
 public:
  explicit WinDisplay(HANDLE console);
  ~WinDisplay() override;
  WinDisplay(const WinDisplay&) = delete;
  WinDisplay& operator=(const WinDisplay&) = delete;

  // The display of standard output, or null when standard output is not a
  // console whose window shows at least 80x25 cells (the console then
  // writes plain lines there).
  static std::unique_ptr<WinDisplay> ForStdout();

  void flush() override;
  void resync() override;

 private:
  void Changed() override;
  void Draw();
  void ShowCursor();

  HANDLE console_;
  COORD origin_{};  // the window's top left cell
  CONSOLE_CURSOR_INFO start_cursor_{};
  WORD start_attributes_ = 0x07;
  bool dirty_ = false;
  bool touched_ = false;
  ULONGLONG last_draw_ms_ = 0;
  std::vector<CHAR_INFO> buffer_;
};

}  // namespace dos::win
