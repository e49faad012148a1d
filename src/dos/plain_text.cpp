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

namespace {

// The host form of every DOS byte, worked out once.
struct Forms {
  struct Form {
    uint8_t length = 0;
    bool itself = false;  // the byte stands for itself
    char bytes[4] = {};
  };
  Form of[256];
  Forms() {
    for (int b = 0; b < 256; ++b) {
      Form& f = of[b];
      const char byte = static_cast<char>(b);
      f.length = static_cast<uint8_t>(HostForm(byte, f.bytes));
      f.itself = f.length == 1 && f.bytes[0] == byte;
    }
  }
};

const Forms& AllForms() {
  static const Forms forms;
  return forms;
}

}  // namespace

void AppendPlainUtf8(std::string& out, std::string_view bytes) {
  // Most of a line stands for itself: such a stretch goes in one piece.
  const Forms& forms = AllForms();
  size_t i = 0;
  while (i < bytes.size()) {
    size_t run = i;
    while (run < bytes.size() && forms.of[static_cast<uint8_t>(bytes[run])].itself) ++run;
    if (run > i) {
      out.append(bytes.data() + i, run - i);
      i = run;
      continue;
    }
    const Forms::Form& f = forms.of[static_cast<uint8_t>(bytes[i])];
    out.append(f.bytes, f.length);
    ++i;
  }
}

std::string HostLineForTerminal(std::string_view bytes) {
  std::string out;
  char form[4];
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                    : lead >= 0xE0                ? 3
                    : lead >= 0xC2                ? 2
                                                  : 0;
    // Leads from F5 up matched the three-byte case above; no UTF-8 sequence starts with them.
    if (lead >= 0xF5) length = 0;
    // The length check comes first, so the loop and the C1 test never read past the end.
    bool whole = length > 0 && i + length <= bytes.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<uint8_t>(bytes[i + k]) & 0xC0) == 0x80;
    }
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1 = whole && lead == 0xC2 && static_cast<uint8_t>(bytes[i + 1]) < 0xA0;
    const bool control = lead < 0x20 || lead == 0x7F;
    if (whole && !c1 && !control) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    out.append(form, Cp437ToUtf8(lead, form));
    // Only the lead is consumed, so the bytes after it are judged afresh: in C3 41 the C3 is shown
    // as its code page 437 character and the 41 passes as the letter A.
    ++i;
  }
  return out;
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
    // Adds up the forms until one passes what was taken. If three bytes have forms of 1, 2 and 1
    // bytes and the sink took 2, the sums are 1 and 3, so the result is 1.
    host += HostForm(bytes[done], form);
    if (host > taken) break;
    ++done;
  }
  return done;
}

}  // namespace dos
