// TARNWICK: moves the files of one directory into another, oldest first.
// The entry builds the machine (the host's drives, display and console
// device), the file layer and the console, and runs the program on them.
#include <memory>

#include "console/console.h"
#include "dos/host/host_display.h"
#include "dos/host/host_dos.h"
#include "dos/video_memory.h"
#include "dos/video_teletype.h"
#include "fail/startup.h"
#include "fail/step_check.h"
#include "files/file_layer.h"
#include "run/program.h"

int main(int argc, char** argv, char** envp) {
  dos::host::HostDos machine(dos::host::HostConfig::FromProcess(argc, argv, envp));
  if (const auto refusal = fail::StartupRefusal(machine)) return *refusal;

  // A terminal of at least 80x25 gets the screen; otherwise the console
  // writes plain lines to standard output and the cells stay in memory.
  std::unique_ptr<dos::host::HostDisplay> display = dos::host::HostDisplay::ForStdout();
  dos::MemoryVideo memory_only;
  dos::Video& video = display ? static_cast<dos::Video&>(*display) : memory_only;
  dos::VideoTeletype teletype(video);
  if (display) machine.AttachConsole(&teletype);

  files::FileLayer files(machine);
  console::Console console(machine, video);
  fail::NoStepCheck check;
  return run::RunProgram(machine, files, console, check);
}
