/*
 * Ends the run after an error or a break. Stop records the reason and writes the message, then
 * EndOfProcess closes the files, waits for a key if one is wanted, and gives back the console and
 * the keyboard hook. The reason must be set first, because WantsKeyWait reads it; zero means no
 * wait.
 */
#include "fail/fatal_stop.h"

#include <thread>

#include "console/console.h"
#include "dos/dos.h"
#include "dos/keyboard.h"
#include "fail/key_check.h"
#include "fail/message_table.h"
#include "fail/report.h"
#include "files/file_layer.h"

namespace fail {

FatalStop::FatalStop(dos::Dos& dos, console::Console& console, files::FileLayer& files,
                     dos::Keyboard& keyboard, const KeyCheck* check)
    : dos_(dos), console_(console), files_(files), keyboard_(keyboard), check_(check) {}

// Writes up to and including one line end at a time, so that NEXTROW follows each finished line; a
// tail without a line end gets no NEXTROW.
void FatalStop::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find(kLineEnd);
    const size_t count = end == std::string_view::npos ? bytes.size() : end + kLineEnd.size();
    size_t done = 0;
    // A report that cannot be written is lost; the stop goes on regardless.
    (void)dos_.write(dos::kStdOut, bytes.data(), count, done);
    if (end != std::string_view::npos) console_.NEXTROW();
    bytes.remove_prefix(count);
  }
}

uint8_t FatalStop::Stop(const fail::Stop& stop) {
  reason_ = stop.reason;
  if (reason_ == kBreakCode) {
    keyboard_.DiscardTypeAhead();
    Put(MessageText(kMsgBreak));
  } else {
    const uint16_t line = ReportLine(stop.where.file_name(), check_ ? check_->last_mark() : 0);
    const CodeAddress address =
        PlaceAddress(stop.where.file_name(), stop.where.line(), stop.where.column());
    // Set only for errors; a break leaves the exit status as it was.
    exit_status_ = 255;
    Put(ReportText(reason_, line, address));
  }
  return EndOfProcess();
}

bool FatalStop::WantsKeyWait() const {
  return reason_ != 0 && reason_ < kFirstWithoutLocation && !console_.output_redirected() &&
         !console_.input_redirected();
}

void FatalStop::KeyWait() {
  Put(kLineEnd);
  Put(MessageText(kHitAnyKey));
  std::this_thread::sleep_for(pause_before_key);
  // Drops keys typed before or during the pause, so only a later one ends the wait.
  keyboard_.DiscardTypeAhead();
  (void)keyboard_.ReadKey();
  keyboard_.DiscardTypeAhead();
  Put(kLineEnd);
}

uint8_t FatalStop::EndOfProcess() {
  if (ended_) return exit_status_;
  // Set before the work starts, so another call returns the status without repeating any step,
  // even if one of them threw.
  ended_ = true;
  (void)files_.CloseAll();
  if (WantsKeyWait()) KeyWait();
  try {
    console_.CLOSECONSOLE();
  } catch (const fail::Stop&) {
    // The process is ending; a console that cannot be given back changes
    // nothing about how it ends.
  }
  keyboard_.RemoveHook();
  return exit_status_;
}

}  // namespace fail
