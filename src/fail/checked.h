// Checked integer arithmetic for the program's counters and narrowings: an
// overflow stops the run with 6 "Overflow", a division by zero with 11
// "Division by zero", at the caller's place.
#pragma once

#include <cstdint>

#include "fail/errors.h"
#include "fail/raise.h"

namespace fail {

inline int16_t Narrow16(int32_t value, Where where = Where::current()) {
  if (value < INT16_MIN || value > INT16_MAX) Raise(kOverflow, where);
  return static_cast<int16_t>(value);
}

inline int16_t Add16(int16_t a, int16_t b, Where where = Where::current()) {
  return Narrow16(int32_t{a} + int32_t{b}, where);
}

inline int32_t Add32(int32_t a, int32_t b, Where where = Where::current()) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) Raise(kOverflow, where);
  return sum;
}

// Integer division, remainder dropped (toward zero).
inline int32_t Divide32(int32_t a, int32_t b, Where where = Where::current()) {
  if (b == 0) Raise(kDivisionByZero, where);
  if (a == INT32_MIN && b == -1) Raise(kOverflow, where);
  return a / b;
}

inline int32_t Modulo32(int32_t a, int32_t b, Where where = Where::current()) {
  if (b == 0) Raise(kDivisionByZero, where);
  if (b == -1) return 0;
  return a % b;
}

}  // namespace fail
