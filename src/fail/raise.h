// One way out: a failing operation raises its error number with the failing
// place and does not return. The exception unwinds to the program's entry,
// where the fatal stop writes the report and ends the process.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <version>

namespace fail {

// The failing place: the caller's position in the program's steps.
#if defined(__cpp_lib_source_location)
using Where = std::source_location;
#else
// Compilers whose library lacks std::source_location (clang with an older
// libstdc++, used for the fuzzers) get the same four facts from builtins.
class Where {
 public:
  static constexpr Where current(const char* file = __builtin_FILE(),
                                 const char* function = __builtin_FUNCTION(),
                                 uint_least32_t line = __builtin_LINE(),
                                 uint_least32_t column = __builtin_COLUMN()) noexcept {
    Where w;
    w.file_ = file;
    w.function_ = function;
    w.line_ = line;
    w.column_ = column;
    return w;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};
#endif

// Message code classes: 10xxh numbered errors, 80xxh report pieces,
// 90xxh/94xxh/98xxh internal conditions, 9Axxh start-up texts.
constexpr uint16_t ErrorCode(uint8_t number) { return 0x1000 + number; }
constexpr uint16_t kBreakCode = 0x800D;

// What a raise carries up to the entry, where the fatal stop takes it.
struct Raised {
  uint16_t reason;    // message code of the cause
  Where where;        // failing place
  uint16_t mark = 0;  // the report line mark passed last when it was raised
  // What failed, in words, where the program itself finds the failure and
  // no call of the machine failed ("S:\IN\BIG.MSG is 3000000000 bytes,
  // ..."); empty otherwise. Not part of the report.
  std::string detail = {};
};

// Raises error number `number` (1..255) at `where`.
[[noreturn]] void Raise(uint8_t number, Where where = Where::current());
// The same, with what failed in words.
[[noreturn]] void RaiseWith(uint8_t number, std::string detail, Where where = Where::current());
// Raises an internal condition or the break stop by its message code.
[[noreturn]] void RaiseCode(uint16_t code, Where where = Where::current());

}  // namespace fail
