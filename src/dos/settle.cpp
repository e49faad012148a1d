/*
 * Reads the settle time from the environment and words the notices about files that must wait; the
 * lines go back to the caller and nothing is printed here.
 */
#include "dos/settle.h"

#include <cstdlib>

namespace dos {

namespace {
constexpr int64_t kDefaultSettle = 2'000'000'000;
}  // namespace

int64_t SettleNanos(const std::vector<std::string>& environment) {
  static const std::string kName = "TARNWICK_SETTLE=";
  for (const std::string& entry : environment) {
    if (entry.compare(0, kName.size(), kName) != 0) continue;
    const char* text = entry.c_str() + kName.size();
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // The whole value must be a number: "0.5" gives 500000000, while "2s" stops strtod at the s
    // and gives the default. The negated test also turns away NaN, which fails every comparison.
    if (end == text || *end != '\0' || !(seconds >= 0) || seconds > 3600) return kDefaultSettle;
    return static_cast<int64_t>(seconds * 1e9);
  }
  return kDefaultSettle;
}

void TellLeftOut(std::vector<std::string>& told, const std::string& directory,
                 const std::vector<std::string>& names, const std::string& why) {
  constexpr size_t kNamed = 20;
  const std::string folder = directory.ends_with('\\') ? directory : directory + '\\';
  for (size_t k = 0; k < names.size() && k < kNamed; ++k) {
    told.push_back("tarnwick: left for a later pass, " + why + ": " + folder + names[k]);
  }
  // With 23 names, 20 get a line each and this one says 3 more.
  if (names.size() > kNamed) {
    told.push_back("tarnwick: and " + std::to_string(names.size() - kNamed) +
                   " more left for a later pass");
  }
}

std::string UnseenWriters(const std::string& directory, bool out_of_sight, int64_t settle_ns) {
  // Cut down to tenths, not rounded: 1250000000 gives 12 and so "1.2", and 2000000000 gives 20 and
  // so "2".
  const int64_t tenths = settle_ns / 100'000'000;
  std::string seconds = std::to_string(tenths / 10);
  if (tenths % 10) seconds.append(1, '.').append(std::to_string(tenths % 10));
  std::string line = "tarnwick: writers to " + directory + " cannot be seen (";
  line +=
      out_of_sight ? "a FUSE or network file system" : "files of another user, and no CAP_LEASE";
  return line + "): a file is mail once it has been quiet for " + seconds + " s (TARNWICK_SETTLE)";
}

}  // namespace dos
