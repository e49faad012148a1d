#include "run/listing.h"

#include "fail/errors.h"
#include "fail/raise.h"
#include "run/run_state.h"

namespace run {

std::string ListingCommand(const std::string& PROCESSFROMDIR, const std::string& FILENAME) {
  return "DIR /B/O:D " + PROCESSFROMDIR + "\\" + FILENAME + "* > " + kListName;
}

std::string Interpreter(const std::vector<std::string>& environment, uint8_t current_drive) {
  static constexpr std::string_view kKey = "COMSPEC=";
  for (const std::string& entry : environment) {
    if (entry.starts_with(kKey)) return entry.substr(kKey.size());
  }
  return std::string(1, static_cast<char>('A' + current_drive)) + ":\\COMMAND.COM";
}

void RunListing(dos::Dos& dos, console::Console& console, fail::StepCheck& check,
                const std::string& command) {
  if (command.size() > kMaxCommandText) fail::Raise(fail::kIllegalFunctionCall);
  const std::string program = Interpreter(dos.environment(), dos.current_drive());

  console.RELEASESCREEN();
  check.ReleaseHooks();
  const dos::Status st = dos.exec(program, "/C " + command);
  check.ReclaimHooks();
  console.RECLAIMSCREEN();

  if (!st.ok()) {
    fail::Raise(!st.critical && st.code == dos::kOutOfMemory ? fail::kOutOfMemory
                                                             : fail::kIllegalFunctionCall);
  }
  // A listing that could not make its list file leaves under that name what
  // stood there before (a stale list, a link to another file), which is not
  // this run's list: the run stops as it would with no list file at all,
  // or with "Too many files" when no handle was left to make it.
  const dos::Cause listing = dos.listing_failure();
  if (listing.no_output) fail::Raise(listing.no_handle ? fail::kTooManyFiles : fail::kFileNotFound);
}

}  // namespace run
