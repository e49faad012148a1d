#include "dos/virtual_keys.h"

#include <string>

#include "dos/cp437_text.h"
#include "dos/keyboard_hook.h"

namespace dos {
namespace {

bool IsModifier(uint16_t key) {
  switch (key) {
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kCapital:
    case vk::kNumLock:
    case vk::kScroll:
    case vk::kLeftWin:
    case vk::kRightWin:
      return true;
    default:
      return key >= vk::kLeftShift && key <= vk::kRightMenu;
  }
}

}  // namespace

VirtualKey DosKeyOf(uint16_t virtual_key, wchar_t character, bool ctrl) {
  if (virtual_key == vk::kPause || (virtual_key == vk::kNumLock && ctrl)) {
    return {true, kPauseKey, kPauseKey};
  }
  if (virtual_key == vk::kCancel) return {};
  if (character != 0) {
    std::string code;
    Cp437FromWide(std::wstring(1, character), code);
    const auto key = static_cast<uint8_t>(code[0]);
    return {true, key, key == kPauseKey ? uint8_t{0} : key};
  }
  if (IsModifier(virtual_key)) return {};
  return {true, 0, 0};
}

}  // namespace dos
