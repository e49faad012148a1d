#include "dos/plain_text.h"

#include <cstdint>

#include "dos/display_cp437.h"

namespace dos {

namespace {

bool IsLineEnd(char byte) { return byte == '\r' || byte == '\n'; }

// The host form of one DOS byte into `out` (room for 4); its length.
size_t HostForm(char byte, char* out) {
  if (IsLineEnd(byte)) {
    out[0] = byte;
    return 1;
  }
  return Cp437ToUtf8(static_cast<uint8_t>(byte), out);
}

}  // namespace

PlainCharset PlainCharsetNamed(std::string_view name) {
  constexpr std::string_view kCp437 = "cp437";
  if (name.size() != kCp437.size()) return PlainCharset::kUtf8;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kCp437[i]) return PlainCharset::kUtf8;
  }
  return PlainCharset::kCp437;
}

void AppendPlainUtf8(std::string& out, std::string_view bytes) {
  char form[4];
  for (const char byte : bytes) out.append(form, HostForm(byte, form));
}

size_t PlainText::write(const char* bytes, size_t count) {
  if (count == 0) return 0;
  if (charset_ == PlainCharset::kCp437) return sink_(bytes, count);
  out_.clear();
  AppendPlainUtf8(out_, std::string_view(bytes, count));
  const size_t taken = sink_(out_.data(), out_.size());
  if (taken >= out_.size()) return count;
  // Cut short: the DOS bytes whose whole form went out.
  size_t done = 0;
  size_t host = 0;
  char form[4];
  while (done < count) {
    host += HostForm(bytes[done], form);
    if (host > taken) break;
    ++done;
  }
  return done;
}

}  // namespace dos
