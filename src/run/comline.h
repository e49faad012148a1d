// COMLINE: splits the command tail into argument slots. The tail is read
// from the machine, leading blanks dropped and the letters a to z put in
// capitals; blanks and tabs separate the arguments, nothing else has a
// meaning of its own. Argument k is appended to slot k; at most MAXARGS are
// stored and the rest of the line is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "fail/raise.h"
#include "fail/step_check.h"

namespace run {

// The argument array: 15 text slots numbered 1 to 15. An index outside them
// stops the run with 9 "Subscript out of range".
class Slots {
 public:
  static constexpr int16_t kCount = 15;

  std::string& operator()(int32_t index, fail::Where where = fail::Where::current());
  const std::string& operator()(int32_t index, fail::Where where = fail::Where::current()) const;

 private:
  std::array<std::string, kCount> slots_;
};

// The normalised command line made from a raw tail: leading blanks (20h only)
// dropped, the tail ended by the first CR or NUL, a to z in capitals, every
// other byte as it is.
std::string NormalisedTail(const std::string& tail);

// Report line marks of COMLINE's steps: its entry and its 18 steps after it.
// They hold while it runs; afterwards the mark passed before it holds again.
constexpr uint16_t kComlineEntryMark = 265;
constexpr uint16_t kComlineLastMark = 283;

// NUMARGS: out, the number of arguments found. ARGS: in and out, appended to.
// MAXARGS: the most arguments stored. The check before each step runs with
// the step's report line mark.
void COMLINE(int16_t& NUMARGS, Slots& ARGS, int16_t MAXARGS, dos::Dos& dos, fail::StepCheck& check);

}  // namespace run
