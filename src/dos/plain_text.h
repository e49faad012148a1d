// Plain text for the host: what the console writes to standard output when
// there is no display, turned into text a host's tools read. Each byte is
// shown as the code page 437 character the screen draws for it, as UTF-8;
// carriage return and line feed stay line ends, and every other control byte
// becomes its code page 437 picture, so that no byte of a file name can drive
// a terminal. The code page 437 charset keeps the DOS bytes unchanged.
// Host-independent: every machine without a display writes through it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/char_device.h"

namespace dos {

enum class PlainCharset { kUtf8, kCp437 };

// The charset a setting names (TARNWICK_CHARSET): "cp437" in any case keeps
// the DOS bytes; anything else, or nothing, is UTF-8.
PlainCharset PlainCharsetNamed(std::string_view name);

// Appends the UTF-8 form of DOS bytes to `out`.
void AppendPlainUtf8(std::string& out, std::string_view bytes);

// Host text for a terminal, one line of it (a host path, a host's reason):
// UTF-8 passes, but every byte that could drive a terminal or break the line
// (C0 controls with CR and LF, DEL, the C1 controls, bytes that are no
// UTF-8) is shown as the code page 437 character of the byte.
std::string HostLineForTerminal(std::string_view bytes);

// The standard-output device of a machine without a display: the bytes in
// the charset, handed to the host's stream.
class PlainText final : public CharDevice {
 public:
  // Writes host bytes to the stream; returns how many it took (fewer when
  // the stream fails or is full).
  using Sink = std::function<size_t(const char* bytes, size_t count)>;

  PlainText(PlainCharset charset, Sink sink) : charset_(charset), sink_(std::move(sink)) {}

  // Returns the number of DOS bytes whose host form the stream took whole.
  size_t write(const char* bytes, size_t count) override;

  PlainCharset charset() const { return charset_; }

 private:
  PlainCharset charset_;
  Sink sink_;
  std::string out_;
};

}  // namespace dos
