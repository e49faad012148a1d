// TARNWICK: moves the files of one directory into another, oldest first.
// The entry builds the machine (the host's drives, display and console
// device, keyboard, printer), the file layer and the console, and runs the
// program on them; every way out puts the terminal back.
#include <memory>

#include "console/console.h"
#include "dos/host/host_display.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_keyboard.h"
#include "dos/host/host_printer.h"
#include "dos/host/host_signals.h"
#include "dos/host/host_terminal.h"
#include "dos/video_memory.h"
#include "dos/video_teletype.h"
#include "fail/fatal_stop.h"
#include "fail/key_check.h"
#include "fail/startup.h"
#include "files/file_layer.h"
#include "run/program.h"
#ifdef TARNWICK_FAULT_INJECTION
#include "fault_entry.h"
#endif

int main(int argc, char** argv, char** envp) {
  // A crash or an uncaught exception still gives the terminal back.
  dos::host::AddCrashRestore(&dos::host::RestoreTerminalDisplay);
  dos::host::InstallCrashHandlers();

  dos::host::HostDos host(dos::host::HostConfig::FromProcess(argc, argv, envp));
#ifdef TARNWICK_FAULT_INJECTION
  // The test build: every call of the program goes through the faults.
  tw_faults::FaultEntry faults(host);
  if (!faults.ok()) return 2;
  dos::Dos& machine = faults.machine();
#else
  dos::Dos& machine = host;
#endif
  if (const auto refusal = fail::StartupRefusal(machine)) return *refusal;

  // A terminal of at least 80x25 gets the screen; otherwise the console
  // writes plain lines to standard output and the cells stay in memory.
  std::unique_ptr<dos::host::HostDisplay> display = dos::host::HostDisplay::ForStdout();
  dos::MemoryVideo memory_only;
  dos::Video& video = display ? static_cast<dos::Video&>(*display) : memory_only;
  dos::VideoTeletype teletype(video);
  if (display) host.AttachConsole(&teletype);

  // The printer for Ctrl+P, where TARNWICK_PRINTER names one.
  std::unique_ptr<dos::host::HostPrinter> printer = dos::host::HostPrinter::FromEnvironment();
  if (printer) host.AttachPrinter(printer.get());

  // The interrupt signals are the break key from here on; the keys of the
  // terminal once the first check puts the hook in place.
  dos::host::HostKeyboard keyboard(0, printer != nullptr);
  keyboard.before_wait = [&video] { video.Flush(); };
  keyboard.Start();

  files::FileLayer files(machine);
  console::Console console(machine, video);
  fail::KeyCheck check(keyboard, [&console] { console.SWITCHECHO(); });
  fail::FatalStop stop(machine, console, files, keyboard, &check);
  return run::RunProgram(machine, files, console, check, stop);
}
