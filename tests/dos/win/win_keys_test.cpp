// The keys on Windows through the hook rules: Ctrl+Break breaks and Ctrl+C
// has no effect (the control handler's events), Pause and Ctrl+Num Lock
// pause, any other key resumes, Ctrl+S is an ordinary key, Ctrl+P toggles
// echo. A real console is needed for the key events themselves: these feed
// the events the reader and the handler get.
#include <windows.h>

#include <gtest/gtest.h>

#include "dos/win/win_keyboard.h"

namespace dos::win {
namespace {

class WinKeys : public ::testing::Test {
 protected:
  WinKeys() : keyboard(true) { keyboard.install_hook(); }
  ~WinKeys() override { keyboard.remove_hook(); }
  KeyRequests& r() { return keyboard.requests(); }
  WinKeyboard keyboard;
};

TEST_F(WinKeys, CtrlBreakBreaksAndCtrlCDoesNothing) {
  EXPECT_TRUE(keyboard.Control(CTRL_C_EVENT));
  EXPECT_EQ(r().pending.load(), 0);
  EXPECT_TRUE(keyboard.Control(CTRL_BREAK_EVENT));
  EXPECT_EQ(r().break_requested.load(), 1);
  EXPECT_EQ(r().pending.load(), 1);
}

TEST_F(WinKeys, PauseAndCtrlNumLockPause) {
  keyboard.Key(VK_PAUSE, 0, 0);
  EXPECT_EQ(r().pause_toggle.exchange(0), 1);
  keyboard.Key(VK_NUMLOCK, 0, LEFT_CTRL_PRESSED);
  EXPECT_EQ(r().pause_toggle.exchange(0), 1);
  keyboard.Key(VK_NUMLOCK, 0, 0);  // Num Lock alone is no key
  EXPECT_EQ(r().pause_toggle.load(), 0);
}

TEST_F(WinKeys, CtrlSIsAnOrdinaryKeyAndAnyKeyResumes) {
  keyboard.Key('S', 0x13, LEFT_CTRL_PRESSED);
  EXPECT_EQ(r().pause_toggle.load(), 0);
  r().paused.store(1);
  keyboard.Key('S', 0x13, LEFT_CTRL_PRESSED);
  EXPECT_EQ(r().pause_toggle.exchange(0), 1);
  keyboard.Key(VK_DOWN, 0, 0);
  EXPECT_EQ(r().pause_toggle.exchange(0), 1);
  r().paused.store(0);
}

TEST_F(WinKeys, CtrlPTogglesEchoAndTheKeyWaitReadsTypedKeys) {
  keyboard.Key('P', 0x10, LEFT_CTRL_PRESSED);
  EXPECT_EQ(r().echo_toggle.load(), 1);
  keyboard.discard_type_ahead();
  keyboard.Key('Y', L'y', 0);
  keyboard.Key(VK_SHIFT, 0, SHIFT_PRESSED);  // a modifier alone is no key
  keyboard.Key(0, L'\u00e9', 0);             // e with acute: 82h
  // Without a console there is no reader: the wait ends at once when the
  // typed keys are read.
  EXPECT_EQ(keyboard.read_key(), 'y');
  EXPECT_EQ(keyboard.read_key(), 0x82);
}

}  // namespace
}  // namespace dos::win
