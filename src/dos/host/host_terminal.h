// The terminal that the host display draws on, as the crash path needs it:
// whatever the run left there (a hidden cursor, colours, an escape sequence
// cut off half-way) is put back by a function that is safe to call from a
// fatal-signal handler and from std::terminate. Register it with
// AddCrashRestore (host_signals.h).
#pragma once

namespace dos::host {

// The display has begun to draw on terminal `fd`.
void NoteTerminalDrawn(int fd);
// The display has given the terminal back itself.
void NoteTerminalReleased();

// Cancels an escape sequence in progress, resets the colours and shows the
// cursor on the terminal the display draws on; does nothing when there is
// none. Async-signal-safe.
void RestoreTerminalDisplay();

}  // namespace dos::host
