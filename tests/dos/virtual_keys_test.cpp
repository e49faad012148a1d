// Key events by virtual-key code and character as DOS keys: the pause
// keys, Ctrl+S as an ordinary key, characters in code page 437, the 0 of
// an extended key, and the events that are no key.
#include "dos/virtual_keys.h"

#include <gtest/gtest.h>

namespace {

using dos::DosKeyOf;

TEST(VirtualKeys, KeyEventsAsDosKeys) {
  const struct {
    const char* what;
    uint16_t virtual_key;
    wchar_t character;
    bool ctrl;
    bool typed;
    uint8_t key;
    uint8_t hooked;
  } cases[] = {
      {"Pause", dos::vk::kPause, 0, false, true, 0x13, 0x13},
      {"Ctrl+Num Lock", dos::vk::kNumLock, 0, true, true, 0x13, 0x13},
      {"Num Lock", dos::vk::kNumLock, 0, false, false, 0, 0},
      {"Ctrl+S", 'S', 0x13, true, true, 0x13, 0x00},
      {"Ctrl+P", 'P', 0x10, true, true, 0x10, 0x10},
      {"y", 'Y', L'y', false, true, 'y', 'y'},
      {"e with acute", 0, L'\u00e9', false, true, 0x82, 0x82},
      {"a character outside the code page", 0, L'\u20ac', false, true, '?', '?'},
      {"down arrow", 0x28, 0, false, true, 0, 0},
      {"F1", 0x70, 0, false, true, 0, 0},
      {"Shift", dos::vk::kShift, 0, false, false, 0, 0},
      {"right Ctrl", 0xA3, 0, true, false, 0, 0},
      {"left Windows", dos::vk::kLeftWin, 0, false, false, 0, 0},
      {"Ctrl+Break", dos::vk::kCancel, 0x03, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    const dos::VirtualKey key = DosKeyOf(c.virtual_key, c.character, c.ctrl);
    EXPECT_EQ(key.typed, c.typed) << c.what;
    if (!c.typed) continue;
    EXPECT_EQ(key.key, c.key) << c.what;
    EXPECT_EQ(key.hooked, c.hooked) << c.what;
  }
}

}  // namespace
