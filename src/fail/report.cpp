/*
 * Builds the report of an error stop from message texts, a line mark and a computed code address,
 * keeping no state between calls.
 */
#include "fail/report.h"

#include "fail/message_table.h"

namespace fail {
namespace {

std::string_view BaseName(std::string_view file) {
  const size_t slash = file.find_last_of("/\\");
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

}  // namespace

CodeAddress PlaceAddress(std::string_view file, uint32_t line, uint32_t column) {
  // FNV-1a of the file's name picks a paragraph for its code; the offset
  // gives every line 128 columns.
  uint32_t hash = 2166136261u;
  // Only the base name is hashed, so the source folder does not change the segment, and files of
  // the same name share one.
  for (const char c : BaseName(file)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  CodeAddress a;
  a.segment = static_cast<uint16_t>(0x1000 + hash % 0x7000);
  a.offset = static_cast<uint16_t>(line * 128u + (column & 127u));
  return a;
}

std::string Hex4(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  for (int i = 3; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

std::string ReportText(uint16_t reason, uint16_t line, CodeAddress address) {
  std::string out(kLineEnd);
  out += MessageText(reason);
  if (reason < kFirstWithoutLocation) {
    // Codes 9400h to 97FFh skip the line but keep module and address.
    if (reason < kFirstWithoutLine) {
      out += MessageText(kMsgIn);
      out += MessageText(kMsgLine);
      if (line != 0) {
        out += std::to_string(line);
        out += MessageText(kMsgOf);
      } else {
        out += MessageText(kMsgNoLineNumber);
      }
    }
    out += MessageText(kMsgModule);
    out += kModuleName;
    out += MessageText(kMsgAtAddress);
    out += Hex4(address.segment);
    out += ':';
    out += Hex4(address.offset);
  }
  out += kLineEnd;
  return out;
}

}  // namespace fail
