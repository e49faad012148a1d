// One way out: a failing operation raises its error number with the failing
// place and does not return. The exception unwinds to the program's entry,
// where the fatal stop writes the report and ends the process.
#pragma once

#include <cstdint>
#include <source_location>

namespace fail {

// The failing place: the caller's position in the program's steps.
using Where = std::source_location;

// Message code classes: 10xxh numbered errors, 80xxh report pieces,
// 90xxh/94xxh/98xxh internal conditions, 9Axxh start-up texts.
constexpr uint16_t ErrorCode(uint8_t number) { return 0x1000 + number; }
constexpr uint16_t kBreakCode = 0x800D;

// What a stop carries up to the entry.
struct Stop {
  uint16_t reason;  // message code of the cause
  Where where;      // failing place
};

// Raises error number `number` (1..255) at `where`.
[[noreturn]] void Raise(uint8_t number, Where where = Where::current());
// Raises an internal condition or the break stop by its message code.
[[noreturn]] void RaiseCode(uint16_t code, Where where = Where::current());

}  // namespace fail
