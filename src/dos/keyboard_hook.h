// What the keyboard hook makes of a key or of the break key, as pure rules over
// the request flags. The host's terminal has no scan codes: the pause key is
// Ctrl+S (13h), the printer echo key Ctrl+P (10h), and the break key is an
// interrupt signal rather than a key.
#pragma once

#include <cstdint>

#include "dos/keyboard.h"

namespace dos {

constexpr uint8_t kPauseKey = 0x13;  // Ctrl+S
constexpr uint8_t kEchoKey = 0x10;   // Ctrl+P

// Sets `flag` and then the pending flag, in that order, so that the check,
// which clears pending before it takes the flags, never loses a request.
inline void Request(KeyRequests& r, KeyFlag& flag) {
  flag.store(1, std::memory_order_relaxed);
  r.pending.store(1, std::memory_order_release);
}

// Ctrl+Break: a break request while running, a resume request while paused.
// Nothing before the hook is in place. Safe in a signal handler.
void HookBreak(KeyRequests& r);

// One key from the keyboard. Returns true when the key goes on into the
// type-ahead buffer, false when the hook swallows it. `echo_offered` is false
// where there is no printer: the echo key is then an ordinary key.
bool HookKey(KeyRequests& r, uint8_t key, bool echo_offered);

}  // namespace dos
