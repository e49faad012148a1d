/*
 * Sets up one run in dependency order. Either start-up check can end the process with its own exit
 * status before any file layer or console exists; otherwise the objects built here outlive
 * RunProgram, which borrows them by reference.
 */
#include "run/entry.h"

#include "console/console.h"
#include "files/file_layer.h"
#include "run/conventions.h"
#include "run/program.h"
#include "stop/fatal_stop.h"
#include "stop/key_check.h"
#include "stop/startup.h"

namespace run {

uint8_t Main(const dos::Machine& machine) {
  if (const auto refusal = stop::StartupRefusal(machine.dos)) return *refusal;
  if (const auto answered = AnswerConventions(machine.dos)) return *answered;
  files::FileLayer files(machine.dos);
  console::Console console(machine.dos, machine.video);
  stop::KeyCheck check(machine.keyboard, [&console] { console.SWITCHECHO(); });
  stop::FatalStop fatal(machine.dos, console, files, machine.keyboard);
  return RunProgram(machine.dos, files, console, check, fatal);
}

}  // namespace run
