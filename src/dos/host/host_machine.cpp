#include "dos/host/host_machine.h"

#include <errno.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "dos/host/host_signals.h"
#include "dos/host/host_terminal.h"

namespace dos::host {

void SetUpProcess() {
  AddCrashRestore(&RestoreTerminalDisplay);
  InstallCrashHandlers();
  std::signal(SIGXFSZ, SIG_IGN);
}

PlainCharset PosixParts::Charset() {
  const char* name = std::getenv("TARNWICK_CHARSET");
  return PlainCharsetNamed(name ? name : "");
}

namespace {

// The host's standard output takes what it can; a stream that fails costs
// the run nothing.
size_t WriteStdout(const char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

HostMachine::HostMachine(int argc, char** argv, char** envp)
    : AssembledMachine([&] { return HostConfig::FromProcess(argc, argv, envp); }, &WriteStdout) {
  if (display_) {
    console_ = std::make_unique<AnsiConsoleDevice>(*display_, plain_, teletype_);
    dos_.AttachConsole(console_.get());
    // What a host program printed stays; the terminal is asked where it
    // left the cursor before the keyboard takes the terminal back.
    dos_.AfterHostProgram([this] { display_->NoteForeignOutput(); });
    // Ctrl+Z: the screen given back before the stop and drawn again after.
    keyboard_.before_suspend = [this] { display_->Suspend(); };
    keyboard_.after_resume = [this] { display_->Resume(); };
  }
  // The interrupt signals are the break key from here on; the keys of the
  // terminal once the first check puts the hook in place.
  keyboard_.Start();
}

}  // namespace dos::host
