#include "run/comline.h"

#include "dos/ascii.h"

#include "fail/checked.h"
#include "fail/errors.h"
#include "fail/line_mark.h"

namespace run {

std::string& Slots::operator()(int32_t index, fail::Where where) {
  if (index < 1 || index > kCount) fail::Raise(fail::kSubscriptOutOfRange, where);
  return slots_[static_cast<size_t>(index - 1)];
}

const std::string& Slots::operator()(int32_t index, fail::Where where) const {
  if (index < 1 || index > kCount) fail::Raise(fail::kSubscriptOutOfRange, where);
  return slots_[static_cast<size_t>(index - 1)];
}

std::string NormalisedTail(const std::string& tail) {
  size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  std::string line;
  for (; i < tail.size(); ++i) {
    const char c = tail[i];
    if (c == '\r' || c == '\0') break;
    line += dos::AsciiUpper(c);
  }
  return line;
}

// The steps and their report line marks:
//   265 entry
//   266 NUMARGS = 0            267 IN = 0
//   268 CL = normalised tail   269 L = LEN(CL)
//   270 FOR I = 1 TO L         271 C = character I of CL
//   272 IF C is no blank or tab THEN
//   273   IF IN = 0 THEN       274 IF NUMARGS = MAXARGS THEN
//   275       EXIT FOR         276 NUMARGS = NUMARGS + 1
//   277     IN = -1            278 ARGS(NUMARGS) = ARGS(NUMARGS) + C
//   279 ELSE                   280 IN = 0
//   281 END IF                 282 NEXT I
//   283 END (return)
void COMLINE(int16_t& NUMARGS, Slots& ARGS, int16_t MAXARGS, dos::Dos& dos,
             fail::StepCheck& check) {
  constexpr int16_t kTrue = -1;
  constexpr int16_t kFalse = 0;

  const fail::ScopedMark splitter(kComlineEntryMark);
  check.BeforeStep(265);
  check.BeforeStep(266);
  NUMARGS = 0;
  check.BeforeStep(267);
  int16_t IN = kFalse;
  check.BeforeStep(268);
  const std::string CL = NormalisedTail(dos.command_tail());
  check.BeforeStep(269);
  // A host tail may be longer than a DOS one; a length past 16 bits stops
  // the run with "Overflow" rather than wrapping.
  const int16_t L =
      fail::Narrow16(CL.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(CL.size()));
  check.BeforeStep(270);
  for (int16_t I = 1; I <= L; ++I) {
    check.BeforeStep(271);
    const char C = CL[static_cast<size_t>(I - 1)];
    check.BeforeStep(272);
    if (C != ' ' && C != '\t') {
      check.BeforeStep(273);
      if (IN == kFalse) {
        check.BeforeStep(274);
        if (NUMARGS == MAXARGS) {
          check.BeforeStep(275);
          break;
        }
        check.BeforeStep(276);
        NUMARGS = fail::Add16(NUMARGS, 1);
        check.BeforeStep(277);
        IN = kTrue;
      }
      check.BeforeStep(278);
      ARGS(NUMARGS) += C;
    } else {
      check.BeforeStep(279);
      check.BeforeStep(280);
      IN = kFalse;
    }
    check.BeforeStep(281);
    check.BeforeStep(282);
    if (I == L) break;  // the last position: no step past it, no counter overflow
  }
  check.BeforeStep(283);
}

}  // namespace run
