// The keys of a keyboard that reports virtual-key codes and characters (the
// Windows console's key events) as the DOS keys the hook and the type-ahead
// buffer take. Pause (or Ctrl+Num Lock, which the PC keyboard sends as
// Pause) is the pause key; Ctrl+S is an ordinary key there, which the hook
// sees as neither pause nor echo; a key without a character (arrows, F
// keys) gives 0, as DOS gives 0 first; a modifier alone is no key, nor is
// Ctrl+Break, which comes as a control event.
#pragma once

#include <cstdint>

namespace dos {

// The virtual-key codes this needs (the values of the Windows headers).
namespace vk {
constexpr uint16_t kCancel = 0x03;  // Ctrl+Break
constexpr uint16_t kShift = 0x10;
constexpr uint16_t kControl = 0x11;
constexpr uint16_t kMenu = 0x12;  // Alt
constexpr uint16_t kPause = 0x13;
constexpr uint16_t kCapital = 0x14;
constexpr uint16_t kLeftWin = 0x5B;
constexpr uint16_t kRightWin = 0x5C;
constexpr uint16_t kNumLock = 0x90;
constexpr uint16_t kScroll = 0x91;
// From the left Shift to the right Alt: the left and right Shift, Ctrl, Alt.
constexpr uint16_t kLeftShift = 0xA0;
constexpr uint16_t kRightMenu = 0xA5;
}  // namespace vk

struct VirtualKey {
  bool typed = false;  // false: no key
  uint8_t key = 0;     // into the type-ahead buffer
  uint8_t hooked = 0;  // as the hook rules see it
};

// The key of one key event: its virtual-key code, its character (0 for
// none) and whether a Ctrl key is down.
VirtualKey DosKeyOf(uint16_t virtual_key, wchar_t character, bool ctrl);

}  // namespace dos
