#include "stop/key_check.h"

#include <utility>

namespace stop {

KeyCheck::KeyCheck(dos::Keyboard& keyboard, std::function<void()> switch_echo)
    : keyboard_(keyboard), switch_echo_(std::move(switch_echo)) {}

void KeyCheck::Check(uint16_t, Where where) {
  if (!hooked_) {
    // The first check puts the hook in place; a break before it has no effect.
    keyboard_.install_hook();
    hooked_ = true;
  }
  if (keyboard_.requests().pending.load(std::memory_order_acquire) == 0) return;
  TakeRequests(where);
}

void KeyCheck::TakeRequests(Where where) {
  dos::KeyRequests& r = keyboard_.requests();
  for (;;) {
    // Pending is cleared before the flags are taken: a request set meanwhile
    // sets it again and is taken on the next round.
    r.pending.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (r.suspend_requested.exchange(0)) keyboard_.suspend();
    if (r.echo_toggle.exchange(0)) {
      if (switch_echo_) switch_echo_();
    }
    if (r.pause_toggle.exchange(0)) paused_ = !paused_;
    if (r.break_requested.exchange(0)) {
      break_seen_ = true;
      paused_ = false;
    }
    r.paused.store(paused_ ? 1 : 0, std::memory_order_relaxed);
    if (r.pending.load(std::memory_order_acquire) != 0) continue;
    if (!paused_) break;
    keyboard_.wait_for_request();
  }
  if (break_seen_) {
    break_seen_ = false;
    keyboard_.discard_type_ahead();
    fail::RaiseCode(fail::kBreakCode, where);
  }
}

void KeyCheck::ReleaseHooks() { keyboard_.release(); }

void KeyCheck::ReclaimHooks() { keyboard_.reclaim(); }

}  // namespace stop
