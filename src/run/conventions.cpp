#include "run/conventions.h"

#include <vector>

#include "run/refusal.h"

#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION "unknown"
#endif

namespace run {

std::string VersionText() { return std::string("TARNWICK ") + TARNWICK_VERSION; }

std::optional<uint8_t> AnswerConventions(dos::Dos& dos) {
  // The blanks around the word go: a Windows command tail begins with the
  // blank that followed the program's name.
  const std::string raw = dos.command_tail();
  const size_t first = raw.find_first_not_of(" \t\r");
  const std::string tail = first == std::string::npos
                               ? std::string()
                               : raw.substr(first, raw.find_last_not_of(" \t\r") + 1 - first);
  std::vector<std::string> lines;
#ifdef _WIN32
  const bool help = tail == "--help" || tail == "/?";
#else
  const bool help = tail == "--help";
#endif
  if (help) {
    lines = UsageText();
  } else if (tail == "--version") {
    lines = {VersionText()};
  } else {
    return std::nullopt;
  }
  // Written as the shell's own lines are, through the direct console output:
  // no screen is drawn for them.
  for (const std::string& line : lines) {
    const std::string text = line + "\r\n";
    size_t done = 0;
    (void)dos.write(dos::kStdOut, text.data(), text.size(), done);
  }
  return 0;
}

}  // namespace run
