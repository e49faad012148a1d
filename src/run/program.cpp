#include "run/program.h"

#include <new>

#include "fail/errors.h"
#include "fail/line_mark.h"
#include "run/driver.h"

namespace run {
namespace {

// A stop for what escaped a step without a raise: it is taken here, at the
// entry, after the stack has unwound, with the mark passed last.
fail::Raised Unwound(uint8_t number, fail::Where where = fail::Where::current()) {
  return fail::Raised{fail::ErrorCode(number), where, fail::LastMark()};
}

}  // namespace

uint8_t RunProgram(dos::Dos& dos, files::FileLayer& files, console::Console& console,
                   fail::StepCheck& check, stop::FatalStop& fatal) {
  Driver driver(dos, files, console, check);
  try {
    const uint8_t status = driver.Run();
    // The normal end, and the refusals before the start screen: files
    // closed, the console given back, no report and no key wait.
    fatal.EndOfProcess();
    return status;
  } catch (const fail::Raised& raised) {
    return fatal.StopRun(raised);
  } catch (const std::bad_alloc&) {
    // Memory running out is an error stop like any other.
    return fatal.StopRun(Unwound(fail::kOutOfMemory));
  } catch (...) {
    // Anything else that escapes a step is a fault of the program itself; it
    // still ends as an error stop, so files are closed and the console and
    // terminal are given back.
    return fatal.StopRun(Unwound(fail::kInternalError));
  }
}

}  // namespace run
