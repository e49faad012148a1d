#include "run/conventions.h"

#include <vector>

#include "run/refusal.h"

#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION "unknown"
#endif

namespace run {

std::string VersionText() { return std::string("TARNWICK ") + TARNWICK_VERSION; }

std::optional<uint8_t> AnswerConventions(dos::Dos& dos) {
  std::string tail = dos.command_tail();
  while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t' || tail.back() == '\r')) {
    tail.pop_back();
  }
  std::vector<std::string> lines;
  if (tail == "--help") {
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
