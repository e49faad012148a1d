#include "stop/fatal_stop.h"

#include <thread>

#include "console/console.h"
#include "dos/dos.h"
#include "dos/keyboard.h"
#include "fail/message_table.h"
#include "fail/report.h"
#include "files/file_layer.h"
#include "stop/cause_line.h"

namespace stop {

FatalStop::FatalStop(dos::Dos& dos, console::Console& console, files::FileLayer& files,
                     dos::Keyboard& keyboard)
    : dos_(dos), console_(console), files_(files), keyboard_(keyboard) {}

void FatalStop::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find(fail::kLineEnd);
    const size_t count = end == std::string_view::npos ? bytes.size() : end + fail::kLineEnd.size();
    size_t done = 0;
    // A report that cannot be written is lost; the stop goes on regardless.
    (void)dos_.write(dos::kStdOut, bytes.data(), count, done);
    if (end != std::string_view::npos) console_.NEXTROW();
    bytes.remove_prefix(count);
  }
}

uint8_t FatalStop::StopRun(const fail::Raised& raised) {
  reason_ = raised.reason;
  if (reason_ == fail::kBreakCode) {
    keyboard_.discard_type_ahead();
    Put(fail::MessageText(fail::kMsgBreak));
    // A text stream ends with a line end; on the screen "*Break*" stays at
    // the cursor, and the key wait's line end follows it.
    if (console_.output_redirected() && !WantsKeyWait()) Put(fail::kLineEnd);
  } else {
    const fail::CodeAddress address =
        fail::PlaceAddress(raised.where.file_name(), raised.where.line(), raised.where.column());
    exit_status_ = 255;
    // The machine's record is taken before the report's own output.
    const std::string cause = CauseLine(raised, dos_.last_failure(), dos_.listing_failure());
    Put(fail::ReportText(reason_, raised.mark, address));
    if (!cause.empty()) dos_.tell_host(cause);
  }
  return EndOfProcess();
}

bool FatalStop::WantsKeyWait() const {
  // A person is at the console: input from it, output on it (the screen, or
  // plain lines on a terminal).
  return reason_ != 0 && reason_ < fail::kFirstWithoutLocation && !console_.input_redirected() &&
         (!console_.output_redirected() || console_.output_terminal());
}

void FatalStop::KeyWait() {
  Put(fail::kLineEnd);
  Put(fail::MessageText(fail::kMsgHitAnyKey));
  std::this_thread::sleep_for(pause_before_key);
  keyboard_.discard_type_ahead();
  (void)keyboard_.read_key();
  keyboard_.discard_type_ahead();
  Put(fail::kLineEnd);
}

uint8_t FatalStop::EndOfProcess() {
  if (ended_) return exit_status_;
  ended_ = true;
  (void)files_.CloseAll();
  if (WantsKeyWait()) KeyWait();
  try {
    console_.CLOSECONSOLE();
  } catch (const fail::Raised&) {
    // The process is ending; a console that cannot be given back changes
    // nothing about how it ends.
  }
  keyboard_.remove_hook();
  return exit_status_;
}

}  // namespace stop
