// A keyboard for tests: keys are typed from the test through the same hook
// rules as on the host, and what happens while the program waits is a script
// of events, one per wait. It records the services called, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dos/keyboard.h"

namespace dos {

class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(bool echo_offered = true) : echo_offered_(echo_offered) {}

  // A key pressed now: through the hook when it is in place.
  void Type(uint8_t key);
  // The break key pressed now.
  void Break();

  // Events run one per wait (WaitForRequest, or ReadKey with no key typed).
  std::deque<std::function<void(FakeKeyboard&)>> on_wait;

  // Services called, in order: "install", "remove", "release", "reclaim",
  // "wait", "discard", "read".
  std::vector<std::string> calls;
  const std::deque<uint8_t>& type_ahead() const { return type_ahead_; }
  bool hook_installed() const { return installed_; }

  void install_hook() override;
  void remove_hook() override;
  void release() override;
  void reclaim() override;
  // Runs the next scripted event; with none left a wait could never end, so
  // it throws std::logic_error instead of hanging the test.
  void wait_for_request() override;
  void discard_type_ahead() override;
  int read_key() override;

 private:
  void RunNextEvent();

  bool echo_offered_;
  bool installed_ = false;
  std::deque<uint8_t> type_ahead_;
};

}  // namespace dos
