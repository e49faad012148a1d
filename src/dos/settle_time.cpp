/*
 * Converts the settle time between its text in seconds and nanoseconds, using integers for the way
 * back.
 */
#include "dos/settle_time.h"

#include <cstdlib>

namespace dos {

int64_t SettleNanos(const std::vector<std::string>& environment) {
  static const std::string kName = "TARNWICK_SETTLE=";
  for (const std::string& entry : environment) {
    if (entry.compare(0, kName.size(), kName) != 0) continue;
    const char* text = entry.c_str() + kName.size();
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // An empty value leaves end at text. The upper bound also refuses infinity and keeps the
    // product below well within int64_t.
    if (end == text || *end != '\0' || !(seconds >= 0) || seconds > 3600) {
      return kDefaultSettleNanos;
    }
    return static_cast<int64_t>(seconds * 1e9);
  }
  return kDefaultSettleNanos;
}

std::string SettleSecondsText(int64_t settle_ns) {
  // Anything under a tenth is dropped, so 50000000 reads as "0".
  const int64_t tenths = settle_ns / 100'000'000;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += std::to_string(tenths % 10);
  }
  return text;
}

}  // namespace dos
