// The keyboard side of the machine. The keyboard hook (and, on a host, the
// interrupt signals that stand for Ctrl+Break) runs at interrupt time and only
// sets the single-byte request flags below; the check before each step reads
// and clears them. Besides the hook the machine offers the two key services of
// the key wait: discard the keys typed ahead (0Ch) and read one key without
// echo (07h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace dos {

// One request flag: lock-free, so that a signal handler and a keyboard thread
// may set it while the steps read it.
using KeyFlag = std::atomic<uint8_t>;
static_assert(KeyFlag::is_always_lock_free);

struct KeyRequests {
  KeyFlag break_requested{0};
  KeyFlag pause_toggle{0};  // also the resume request while paused
  KeyFlag echo_toggle{0};
  // The host asked the program to stop for a while (Ctrl+Z on a terminal).
  KeyFlag suspend_requested{0};
  KeyFlag pending{0};  // any of the four is set
  // Set by the check: while paused, the hook turns keys into resume requests.
  KeyFlag paused{0};
  // The hook is in place: before the first check a break has no effect.
  KeyFlag armed{0};
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  KeyRequests& requests() { return requests_; }

  // Puts the keyboard hook in place (the first check before a step does it).
  virtual void install_hook() = 0;
  // End of process: the hook and the interrupt handlers out, the keyboard
  // (the terminal's modes) as it was at start.
  virtual void remove_hook() = 0;
  // Around the listing command: the hook and the handlers are taken out and
  // put back, so that the command interpreter's own handling applies.
  virtual void release() = 0;
  virtual void reclaim() = 0;

  // Between two steps, when the host asked the program to stop for a while:
  // the keyboard and the screen given back to the host, the process stopped
  // until the host lets it go on, then both taken again and the screen drawn
  // anew. A machine without such stops does nothing.
  virtual void suspend() {}

  // Blocks, without using the processor, until a request is pending.
  virtual void wait_for_request() = 0;
  // 0Ch: discards every key typed so far.
  virtual void discard_type_ahead() = 0;
  // 07h: waits for one key and returns it, not echoed; -1 when no key can
  // come any more (the keyboard is gone, or the host asked the process to end).
  virtual int read_key() = 0;

  // Called before the machine blocks for a key or a request, so the display
  // can be brought up to date first.
  std::function<void()> before_wait;

 protected:
  void notify_before_wait() {
    if (before_wait) before_wait();
  }
  KeyRequests requests_;
};

}  // namespace dos
