// The crash-path restore of the terminal: only after the display drew on
// it, and no more once it was given back.
#include "dos/host/host_terminal.h"

#include <gtest/gtest.h>

#include "pipe.h"

namespace {

using tw_host_test::Pipe;

TEST(HostTerminal, CrashRestoreOnlyAfterDrawing) {
  Pipe pipe;
  dos::host::RestoreTerminalDisplay();
  EXPECT_EQ(pipe.Drain(), "");
  dos::host::NoteTerminalDrawn(pipe.write_end());
  dos::host::RestoreTerminalDisplay();
  EXPECT_EQ(pipe.Drain(), "\x18\x1b[0m\x1b[?25h");
  dos::host::NoteTerminalReleased();
  dos::host::RestoreTerminalDisplay();
  EXPECT_EQ(pipe.Drain(), "");
}

}  // namespace
