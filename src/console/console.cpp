// The console's life: reading the display at start, preparing it at the first
// touch, the settings with their range checks, the hand-over of the screen
// around the command interpreter, and the hand-back at the end.
#include "console/console.h"

#include <algorithm>

#include "dos/dos.h"
#include "dos/video.h"
#include "fail/errors.h"

namespace console {

namespace {

// Either console bit is enough, so one test serves both standard input and standard output. A
// handle the system cannot answer for counts as not the console, and OPENCONSOLE then records it
// as redirected.
bool IsConsole(dos::Dos& dos, dos::Handle handle) {
  uint16_t info = 0;
  if (!dos.device_info(handle, info).ok()) return false;
  return (info & dos::kDevIsDevice) && (info & (dos::kDevConsoleIn | dos::kDevConsoleOut));
}

bool IsTerminal(dos::Dos& dos, dos::Handle handle) {
  uint16_t info = 0;
  return dos.device_info(handle, info).ok() && (info & dos::kDevIsDevice) &&
         (info & dos::kDevTerminal);
}

uint8_t Clamp(int value, int low, int high) {
  return static_cast<uint8_t>(std::clamp(value, low, high));
}

}  // namespace

Console::Console(dos::Dos& dos, dos::Video& video) : dos_(dos), video_(video) {}

bool Console::Monochrome() const { return mode_ == dos::kModeMono && ega_; }

uint16_t Console::UnderlineShape() const {
  return mode_ == dos::kModeMono ? dos::kCursorUnderlineMono : dos::kCursorUnderline;
}

void Console::OPENCONSOLE() {
  const dos::ModeInfo mode = video_.mode();
  // At least two rows, because the viewport ends one row above the last and must still hold row 1.
  const uint8_t rows = std::max<uint8_t>(video_.rows(), 2);
  const uint8_t columns = std::max<uint8_t>(mode.columns, 1);
  const dos::CursorInfo cursor = video_.cursor(mode.page);

  mode_ = mode.mode;
  page_ = mode.page;
  ega_ = video_.has_palette();

  ConsoleState state;
  state.screen_rows = rows;
  state.screen_columns = columns;
  state.cursor_row = Clamp(cursor.position.row + 1, 1, rows);
  // A cursor on the last row stands outside the viewport. With 25 rows it is recorded on row 24,
  // and Prepare later scrolls the viewport once to free a row; scrolling here would already change
  // the screen.
  start_on_last_row_ = state.cursor_row == rows;
  if (start_on_last_row_) state.cursor_row = rows - 1;
  state.cursor_column = Clamp(cursor.position.column + 1, 1, columns);
  state.viewport_top = 1;
  state.viewport_bottom = rows - 1;
  state.foreground = 7;
  state.background = 0;
  state.attribute = AttributeOf(7, 0, Monochrome());
  state.start_cursor_shape = cursor.shape;
  state.output_redirected = !IsConsole(dos_, dos::kStdOut);
  state.input_redirected = !IsConsole(dos_, dos::kStdIn);
  state.output_terminal = state.output_redirected && IsTerminal(dos_, dos::kStdOut);
  state.stream_column = 1;
  state_ = state;
  blank_ = {};
}

// Does its work once after OPENCONSOLE; later calls return at once. Methods that draw call it
// first, so a run that draws nothing leaves the display as it was found.
void Console::Prepare() {
  if (state_.display_prepared) return;
  state_.display_prepared = true;
  blank_.known = false;
  if (!dos::IsTextMode(mode_)) {
    // A graphics mode gives way to the text mode of its width.
    mode_ = state_.screen_columns <= 40 ? dos::kModeText40 : dos::kModeText80;
    video_.set_mode(mode_);
    // The mode switch can change the screen's size, so the size is read back and the viewport and
    // cursor are pulled inside it. The bottom comes before the top, which is limited by the new
    // bottom.
    state_.screen_columns = std::max<uint8_t>(video_.mode().columns, 1);
    state_.screen_rows = std::max<uint8_t>(video_.rows(), 2);
    state_.viewport_bottom = std::min<uint8_t>(state_.viewport_bottom, state_.screen_rows - 1);
    state_.viewport_top = std::min(state_.viewport_top, state_.viewport_bottom);
    state_.cursor_row = std::min<uint8_t>(state_.cursor_row, state_.screen_rows - 1);
    state_.cursor_column = std::min(state_.cursor_column, state_.screen_columns);
  }
  if (ega_) video_.set_palette(dos::kStandardPalette);
  video_.set_cursor_shape(dos::kCursorHidden);
  if (start_on_last_row_) Scroll();
}

void Console::CLEARVIEWPORT() {
  Prepare();
  // A redirected run prints nothing on the display between two clears: the
  // rows are blank already and are left as they are.
  if (!blank_.known || blank_.top != state_.viewport_top ||
      blank_.bottom != state_.viewport_bottom || blank_.attribute != state_.attribute) {
    const uint8_t right = state_.screen_columns - 1;
    // Scrolling by 0 lines blanks the whole window. The window counts from 0, so a viewport of
    // rows 11 to 23 is passed as 10 to 22.
    video_.scroll_up({static_cast<uint8_t>(state_.viewport_top - 1), 0,
                      static_cast<uint8_t>(state_.viewport_bottom - 1), right},
                     0, state_.attribute);
    const uint8_t last = state_.screen_rows - 1;
    // The last row is blanked on its own; with viewport 11 to 23 on 25 rows, rows 1 to 10 and row
    // 24 keep their contents.
    video_.scroll_up({last, 0, last, right}, 0, state_.attribute);
    blank_ = {true, state_.viewport_top, state_.viewport_bottom, state_.attribute};
  }
  state_.cursor_row = state_.viewport_top;
  state_.cursor_column = 1;
  MoveDisplayCursor();
}

void Console::SETCOLOURS(int32_t foreground, int32_t background, Where where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    fail::Raise(fail::kIllegalFunctionCall, where);
  }
  state_.foreground = static_cast<uint8_t>(foreground);
  state_.background = static_cast<uint8_t>(background);
  // On a colour display 17 on 1 gives 91h: 80h for blinking, 10h for the background, 1 for the
  // foreground.
  state_.attribute = AttributeOf(state_.foreground, state_.background, Monochrome());
}

void Console::PLACECURSOR(int32_t row, int32_t column, Where where) {
  // The last row is open even when it lies outside the viewport: with rows 11 to 23 on a 25-row
  // screen, 24 is refused and 25 accepted. The check comes before Prepare, so a refused call does
  // not touch the display.
  const bool row_ok =
      (row >= state_.viewport_top && row <= state_.viewport_bottom) || row == state_.screen_rows;
  if (!row_ok || column < 1 || column > state_.screen_columns) {
    fail::Raise(fail::kIllegalFunctionCall, where);
  }
  Prepare();
  state_.cursor_row = static_cast<uint8_t>(row);
  state_.cursor_column = static_cast<uint8_t>(column);
  MoveDisplayCursor();
}

void Console::SETVIEWPORT(int32_t top, int32_t bottom, Where where) {
  // The stream has no rows: a redirected console keeps its viewport.
  if (state_.output_redirected) return;
  if (top < 1 || top > bottom || bottom > state_.screen_rows) {
    fail::Raise(fail::kIllegalFunctionCall, where);
  }
  state_.viewport_top = static_cast<uint8_t>(top);
  state_.viewport_bottom = static_cast<uint8_t>(bottom);
  state_.cursor_row = state_.viewport_top;
  state_.cursor_column = 1;
  // Nothing shows; only the BIOS's record of the cursor follows, so that
  // direct console output starts where the console stands.
  if (state_.display_prepared) UpdateCursorWord();
}

// Only display output looks at this flag; redirected items and line ends never reach Echo.
void Console::SWITCHECHO() { state_.printer_echo = !state_.printer_echo; }

void Console::RELEASESCREEN() {
  // Preparing hides the cursor, so it must come before the underline shape is set.
  Prepare();
  // The command interpreter may draw on the display.
  blank_.known = false;
  MoveDisplayCursor();
  video_.set_cursor_shape(UnderlineShape());
  video_.flush();
}

void Console::RECLAIMSCREEN() {
  blank_.known = false;
  video_.resync();
  const dos::ModeInfo mode = video_.mode();
  if (mode.mode == mode_ && mode.columns == state_.screen_columns &&
      video_.rows() == state_.screen_rows) {
    const dos::Position at = video_.cursor(page_).position;
    state_.cursor_row = Clamp(at.row + 1, 1, state_.screen_rows);
    state_.cursor_column = Clamp(at.column + 1, 1, state_.screen_columns);
    // With viewport 1 to 24 and the cursor left on row 25, this scrolls the viewport and puts the
    // cursor on row 24, column 1.
    if (state_.cursor_row > state_.viewport_bottom) DisplayLineEnd();
  } else {
    // The interpreter left another mode: set ours again, which blanks it.
    video_.set_mode(mode_);
    state_.cursor_row = state_.viewport_top;
    state_.cursor_column = 1;
    const uint8_t last = state_.screen_rows - 1;
    video_.scroll_up({last, 0, last, static_cast<uint8_t>(state_.screen_columns - 1)}, 0,
                     state_.attribute);
    MoveDisplayCursor();
  }
  video_.set_cursor_shape(dos::kCursorHidden);
}

void Console::CLOSECONSOLE() {
  // Without preparation the cursor is left alone. Otherwise the shape read at start comes back,
  // not the underline that RELEASESCREEN sets.
  if (state_.display_prepared) {
    MoveDisplayCursor();
    video_.set_cursor_shape(state_.start_cursor_shape);
  }
  video_.flush();
}

void Console::MoveDisplayCursor() {
  // Behind a full row the recorded column is 81 on an 80-column screen, where no cell exists; the
  // display cursor waits in column 80 while the record keeps 81.
  const uint8_t column = std::min(state_.cursor_column, state_.screen_columns);
  video_.place_cursor(page_, {static_cast<uint8_t>(state_.cursor_row - 1),
                              static_cast<uint8_t>(column - 1)});
}

// Follows the cursor after a printed text or a new viewport. The column is not limited here, so 81
// is passed as 80, counted from 0.
void Console::UpdateCursorWord() {
  video_.set_cursor_word(page_, {static_cast<uint8_t>(state_.cursor_row - 1),
                                 static_cast<uint8_t>(state_.cursor_column - 1)});
}

}  // namespace console
