/*
 * Converts text between code page 437 bytes and wide characters, one for one: values below 80h
 * pass unchanged, and the upper 128 go through Cp437ToUnicode one way and a sorted reverse table,
 * built from it on first use, the other.
 */
#include "dos/cp437_text.h"

#include <array>
#include <cstdint>
#include <utility>

#include "dos/display_cp437.h"

namespace dos {
namespace {

// The codes from 80h up, by their UTF-16 character, sorted for a search.
struct HighCode {
  wchar_t wide;
  char code;
};

const std::array<HighCode, 128>& HighCodes() {
  static const std::array<HighCode, 128> table = [] {
    std::array<HighCode, 128> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const auto code = static_cast<uint8_t>(0x80 + i);
      t[i] = {static_cast<wchar_t>(Cp437ToUnicode(code)), static_cast<char>(code)};
    }
    // An insertion sort by character, enough for 128 entries; FindCode's halving relies on this
    // order.
    for (size_t i = 1; i < t.size(); ++i) {
      for (size_t j = i; j > 0 && t[j].wide < t[j - 1].wide; --j) std::swap(t[j], t[j - 1]);
    }
    return t;
  }();
  return table;
}

bool FindCode(wchar_t c, char& code) {
  const auto& table = HighCodes();
  size_t low = 0;
  size_t high = table.size();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (table[mid].wide < c) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // The search ends on the first entry not below `c`, which is one past the table when `c` is
  // above them all, hence the bounds check.
  if (low < table.size() && table[low].wide == c) {
    code = table[low].code;
    return true;
  }
  return false;
}

}  // namespace

std::wstring WideFrom437(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char byte : bytes) {
    const auto code = static_cast<uint8_t>(byte);
    wide.push_back(code < 0x80 ? static_cast<wchar_t>(code)
                               : static_cast<wchar_t>(Cp437ToUnicode(code)));
  }
  return wide;
}

// Each wide unit gives exactly one byte, so a UTF-16 surrogate pair comes out as two '?'.
bool Cp437FromWide(std::wstring_view wide, std::string& out) {
  out.clear();
  out.reserve(wide.size());
  bool whole = true;
  for (wchar_t c : wide) {
    char code = '?';
    if (c < 0x80) {
      code = static_cast<char>(c);
    } else if (!FindCode(c, code)) {
      whole = false;
      code = '?';
    }
    out.push_back(code);
  }
  return whole;
}

std::string Cp437Lossy(std::wstring_view wide) {
  std::string out;
  Cp437FromWide(wide, out);
  return out;
}

}  // namespace dos
