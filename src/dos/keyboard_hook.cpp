#include "dos/keyboard_hook.h"

namespace dos {

void HookBreak(KeyRequests& r) {
  if (!r.armed.load(std::memory_order_relaxed)) return;
  if (r.paused.load(std::memory_order_relaxed)) {
    Request(r, r.pause_toggle);
  } else {
    Request(r, r.break_requested);
  }
}

bool HookKey(KeyRequests& r, uint8_t key, bool echo_offered) {
  if (!r.armed.load(std::memory_order_relaxed)) return true;
  const bool echo = echo_offered && key == kEchoKey;
  if (r.paused.load(std::memory_order_relaxed)) {
    // While paused every key is swallowed; the pause key does nothing more,
    // the echo key toggles echo and resumes, any other key resumes.
    if (key == kPauseKey) return false;
    if (echo) Request(r, r.echo_toggle);
    Request(r, r.pause_toggle);
    return false;
  }
  if (key == kPauseKey) {
    Request(r, r.pause_toggle);
    return false;
  }
  if (echo) Request(r, r.echo_toggle);  // and passed on, as Ctrl+PrtSc is
  return true;
}

}  // namespace dos
