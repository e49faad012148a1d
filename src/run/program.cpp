#include "run/program.h"

#include <new>

#include "fail/errors.h"
#include "run/driver.h"
#include "run/interim_stop.h"

namespace run {

uint8_t RunProgram(dos::Dos& dos, files::FileLayer& files, console::Console& console,
                   fail::StepCheck& check) {
  Driver driver(dos, files, console, check);
  try {
    return driver.Run();
  } catch (const fail::Stop& stop) {
    return InterimStop(dos, files, console, stop);
  } catch (const std::bad_alloc&) {
    // Memory running out is an error stop like any other.
    return InterimStop(dos, files, console,
                       fail::Stop{fail::ErrorCode(fail::kOutOfMemory), fail::Where::current()});
  }
}

}  // namespace run
