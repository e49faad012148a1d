// Where the terminal's cursor stands, asked of the terminal itself (the
// device status report, CSI 6n): after another program has printed on the
// screen, the display takes up printing where that program left off. The
// question, and the reading of its answer, are in dos/ansi_screen.h.
#pragma once

namespace dos::host {

// Whether the terminal on `in` and `out` (one terminal, whose foreground the
// process has) answers within `timeout_ms`; then `row` and `column` hold its
// cursor, counted from 1. The terminal's modes are as before afterwards.
// Bytes that arrive ahead of the answer (keys typed meanwhile) are dropped.
bool AskTerminalCursor(int in, int out, int timeout_ms, int& row, int& column);

}  // namespace dos::host
