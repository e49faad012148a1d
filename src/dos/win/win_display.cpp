#include "dos/win/win_display.h"

#include <algorithm>

#include "dos/display_cp437.h"

namespace dos::win {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr ULONGLONG kIntervalMs = 4;

}  // namespace

// The console query fails for a file or a pipe, so redirected output gives null. The window's
// edges are inclusive: 0 to 79 is a width of 80.
std::unique_ptr<WinDisplay> WinDisplay::ForStdout() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) {
    return nullptr;
  }
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (width < kColumns || height < kRows) return nullptr;
  return std::make_unique<WinDisplay>(out);
}

WinDisplay::WinDisplay(HANDLE console) : console_(console), buffer_(kRows * kColumns) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console_, &info)) {
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    start_attributes_ = info.wAttributes;
  }
  GetConsoleCursorInfo(console_, &start_cursor_);
}

// The last draw must come before the restoring calls, since Draw sets the cursor's shape itself.
// An untouched console is left as it is.
WinDisplay::~WinDisplay() {
  flush();
  if (!touched_) return;
  // The console as the run found it: its cursor and colours; the cursor
  // below the screen the run leaves.
  SetConsoleCursorInfo(console_, &start_cursor_);
  SetConsoleTextAttribute(console_, start_attributes_);
  const Position at = memory_.display_cursor();
  SetConsoleCursorPosition(console_, {origin_.X, static_cast<SHORT>(origin_.Y + at.row)});
}

// last_draw_ms_ starts at 0, so the first change is normally drawn straight away.
void WinDisplay::Changed() {
  touched_ = true;
  dirty_ = true;
  const ULONGLONG now = GetTickCount64();
  if (now - last_draw_ms_ >= kIntervalMs) Draw();
}

void WinDisplay::Draw() {
  if (!dirty_) return;
  dirty_ = false;
  last_draw_ms_ = GetTickCount64();
  const std::vector<Cell>& cells = memory_.cells();
  // The smaller size bounds the copy, should the display memory and the buffer differ in length.
  const size_t count = std::min(cells.size(), buffer_.size());
  for (size_t i = 0; i < count; ++i) {
    buffer_[i].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cells[i].character));
    buffer_[i].Attributes = cells[i].attribute;
  }
  // The corners are inclusive, hence the minus one. The call writes the area it really used back
  // into this variable, so it is set up afresh for each draw.
  SMALL_RECT area{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + kColumns - 1),
                  static_cast<SHORT>(origin_.Y + kRows - 1)};
  WriteConsoleOutputW(console_, buffer_.data(), {kColumns, kRows}, {0, 0}, &area);
  ShowCursor();
}

void WinDisplay::ShowCursor() {
  const Position at = memory_.display_cursor();
  SetConsoleCursorPosition(console_, {static_cast<SHORT>(origin_.X + at.column),
                                      static_cast<SHORT>(origin_.Y + at.row)});
  const uint16_t shape = memory_.cursor_shape();
  CONSOLE_CURSOR_INFO cursor;
  cursor.dwSize = static_cast<DWORD>(CursorFillPercent(shape));
  cursor.bVisible = CursorShown(shape) ? TRUE : FALSE;
  SetConsoleCursorInfo(console_, &cursor);
}

void WinDisplay::flush() { Draw(); }

// Draws nothing itself: it makes the next flush write the whole block again even though display
// memory has not changed.
void WinDisplay::resync() { dirty_ = true; }

}  // namespace dos::win
