#include "run/program.h"

#include <new>

#include "fail/errors.h"
#include "run/driver.h"

namespace run {

uint8_t RunProgram(dos::Dos& dos, files::FileLayer& files, console::Console& console,
                   fail::StepCheck& check, fail::FatalStop& stop) {
  Driver driver(dos, files, console, check);
  try {
    const uint8_t status = driver.Run();
    // The normal end, and the refusals before the start screen: files
    // closed, the console given back, no report and no key wait.
    stop.EndOfProcess();
    return status;
  } catch (const fail::Stop& raised) {
    return stop.Stop(raised);
  } catch (const std::bad_alloc&) {
    // Memory running out is an error stop like any other.
    return stop.Stop(fail::Stop{fail::ErrorCode(fail::kOutOfMemory), fail::Where::current()});
  } catch (...) {
    // Anything else that escapes a step is a fault of the program itself; it
    // still ends as an error stop, so files are closed and the console and
    // terminal are given back.
    return stop.Stop(fail::Stop{fail::ErrorCode(51), fail::Where::current()});
  }
}

}  // namespace run
