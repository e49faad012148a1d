// The real check before each step: takes the keyboard requests in their order
// (printer echo toggle, pause toggle, break), holds the step back while the
// run is paused, and ends the run with the break stop. With no request
// pending it tests one flag and returns.
#pragma once

#include <cstdint>
#include <functional>

#include "dos/keyboard.h"
#include "fail/step_check.h"

namespace stop {

using fail::Where;

class KeyCheck final : public fail::StepCheck {
 public:
  // `switch_echo` turns the console's printer echo on or off (SWITCHECHO).
  KeyCheck(dos::Keyboard& keyboard, std::function<void()> switch_echo);

  void ReleaseHooks() override;
  void ReclaimHooks() override;

  bool paused() const { return paused_; }

 protected:
  void Check(uint16_t mark, Where where) override;

 private:
  void TakeRequests(Where where);

  dos::Keyboard& keyboard_;
  std::function<void()> switch_echo_;
  bool hooked_ = false;
  bool paused_ = false;
  bool break_seen_ = false;
};

}  // namespace stop
