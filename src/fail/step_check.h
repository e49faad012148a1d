// The check before each step: the run's procedures call it at the start of
// every step, loops included. It passes the step's report line mark, then
// takes the keyboard requests (printer echo, pause, break); a break ends the
// run there. When nothing is pending it is a test of flags and nothing more.
#pragma once

#include <cstdint>

#include "fail/line_mark.h"
#include "fail/raise.h"

namespace fail {

class StepCheck {
 public:
  virtual ~StepCheck() = default;
  // `mark` is the report line mark of the step, 0 where the step has none.
  void BeforeStep(uint16_t mark = 0, Where where = Where::current()) {
    if (mark != 0) PassMark(mark);
    Check(mark, where);
  }
  // Around the listing command: the keyboard hook and the interrupt handlers
  // are taken out, so the command interpreter's own handling applies, and
  // put back afterwards.
  virtual void ReleaseHooks() {}
  virtual void ReclaimHooks() {}

 protected:
  // The check itself, at the step with `mark` (0: none) at `where`.
  virtual void Check(uint16_t mark, Where where) = 0;
};

// A check that never stops the run, for tests of single procedures.
class NoStepCheck final : public StepCheck {
 protected:
  void Check(uint16_t, Where) override {}
};

}  // namespace fail
