// The check before each step: the run's procedures call it at the start of
// every step, loops included. It takes the keyboard requests (printer echo,
// pause, break); a break ends the run there. When nothing is pending it is a
// test of flags and nothing more.
#pragma once

#include <cstdint>

#include "fail/raise.h"

namespace fail {

class StepCheck {
 public:
  virtual ~StepCheck() = default;
  // `mark` is the report line mark of the step, 0 where the step has none.
  virtual void BeforeStep(uint16_t mark = 0, Where where = Where::current()) = 0;
  // Around the listing command: the keyboard hook and the interrupt handlers
  // are taken out, so the command interpreter's own handling applies, and
  // put back afterwards.
  virtual void ReleaseHooks() {}
  virtual void ReclaimHooks() {}
};

// A check that never stops the run, for tests of single procedures.
class NoStepCheck final : public StepCheck {
 public:
  void BeforeStep(uint16_t = 0, Where = Where::current()) override {}
};

}  // namespace fail
