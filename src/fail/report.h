// The one-line report of an error stop, as pure pieces: the report line
// number of a failing place, the code address of a failing place, and the
// report's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fail {

constexpr std::string_view kModuleName = "TARNWICK";  // exactly 8 characters
constexpr std::string_view kLineEnd = "\r\n";

// Reasons from these codes on leave parts of the report out.
constexpr uint16_t kFirstWithoutLine = 0x9400;      // "No line number in "
constexpr uint16_t kFirstWithoutLocation = 0x9800;  // memory damage: no location, no key wait

struct CodeAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// The code address of a failing place: the segment stands for the source
// file, the offset for the line and column in it. Fixed for one build.
CodeAddress PlaceAddress(std::string_view file, uint32_t line, uint32_t column);

// Four capital hexadecimal digits.
std::string Hex4(uint16_t value);

// The report for `reason`, leading and closing line ends included. `line` is
// the report line mark passed last; 0 stands for a place with no mark before
// it.
std::string ReportText(uint16_t reason, uint16_t line, CodeAddress address);

}  // namespace fail
