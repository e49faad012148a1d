// The host's signals in the roles that MS-DOS interrupts had.
//
// The break key: SIGINT (the terminal's interrupt key) is Ctrl+Break and
// follows the keyboard hook's rules: no effect before the hook is in place, a
// resume request while paused, and during the listing command it belongs to
// the command interpreter. SIGTERM and SIGHUP are requests from the host to
// end: they always request the break, so the run stops between two steps, and
// they end a key wait. Every one of them wakes a waiting program through a
// byte on the wake pipe. SIGPIPE is ignored, so a closed output pipe is a
// failed write rather than a killed process in the middle of a copy.
//
// The suspend key: SIGTSTP (Ctrl+Z) while the hook is in place asks the
// program to stop between two steps (the check gives the terminal back
// first); before the hook, after it, and during the listing command the
// process stops at once, as it would without a handler.
//
// The crash path: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGQUIT) and on std::terminate, the registered restore functions put the
// terminal back before the process dies with the signal's own default action.
#pragma once

#include "dos/keyboard.h"

namespace dos::host {

// Puts the break handlers on SIGINT, SIGTERM and SIGHUP, and SIG_IGN on
// SIGPIPE, keeping what was there to put back.
void InstallBreakSignals(KeyRequests* requests, int wake_fd);
// Back to the dispositions found at install.
void RemoveBreakSignals();
// While the listing command runs, SIGINT is left to the interpreter.
void SetListingMode(bool listing);
// Whether SIGTERM or SIGHUP has come since the install.
bool TerminationRequested();
// Stops the process as SIGTSTP would without a handler, and returns once
// the host continues it (SIGCONT). Async-signal-safe.
void StopForHost();

// Up to four restore functions, which must be async-signal-safe.
void AddCrashRestore(void (*restore)());
// Runs every registered restore function; safe in a signal handler.
void RunCrashRestores();
// Fatal-signal handlers (on an alternate stack, so a stack overflow still
// restores) and the std::terminate handler.
void InstallCrashHandlers();

}  // namespace dos::host
