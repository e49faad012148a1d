#include "dos/dos_name.h"

#include <array>

#include "dos/ascii.h"

namespace dos {
namespace {

// What a byte is to a DOS form, one look per byte.
enum ByteKind : unsigned char { kPlain, kRefused, kDot, kWild };

constexpr bool RefusedByte(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

constexpr std::array<unsigned char, 256> kKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    kinds[byte] = RefusedByte(byte) || byte == '\\' || byte == '/' ? kRefused
                  : byte == '.'                                    ? kDot
                  : byte == '*' || byte == '?'                     ? kWild
                                                                   : kPlain;
  }
  return kinds;
}();

}  // namespace

bool IsRefusedByte(unsigned char c) { return RefusedByte(c); }

bool FormComponent(std::string_view in, std::string& out, bool* wildcard) {
  out.clear();
  if (wildcard) *wildcard = false;
  if (in.empty()) return false;
  // The form has at most eight characters, a dot and three: it is laid
  // out here and stored once.
  char form[12];
  size_t n = 0;
  bool has_dot = false;
  size_t base = 0;  // characters before the dot
  size_t ext = 0;   // characters after it
  for (const char byte : in) {
    auto c = static_cast<unsigned char>(byte);
    const unsigned char kind = kKinds[c];
    if (kind == kRefused) return false;
    if (kind == kDot) {
      // A leading dot (".", "..", ".profile") or a second dot: no DOS form.
      if (has_dot || base == 0) return false;
      has_dot = true;
      form[n++] = '.';
      continue;
    }
    if (kind == kWild && wildcard) *wildcard = true;
    c = static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
    if (!has_dot) {
      if (base == 8) {
        has_dot = true;
        form[n++] = '.';
      } else {
        ++base;
        form[n++] = static_cast<char>(c);
        continue;
      }
    }
    if (ext < 3) {
      ++ext;
      form[n++] = static_cast<char>(c);
    }
  }
  out.assign(form, n);
  return true;
}

bool HostNameForm(std::string_view host_name, std::string& form) {
  bool wild = false;
  if (!FormComponent(host_name, form, &wild)) return false;
  return !wild;
}

}  // namespace dos
