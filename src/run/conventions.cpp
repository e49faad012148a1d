#include "run/conventions.h"

#include <vector>

#include "run/refusal.h"

#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION "unknown"
#endif

namespace run {

std::string VersionText() { return std::string("TARNWICK ") + TARNWICK_VERSION; }

std::optional<uint8_t> AnswerConventions(dos::Dos& dos, console::Console& console) {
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
  console.OPENCONSOLE();
  for (const std::string& line : lines) console.SHOWLINE(line);
  console.CLOSECONSOLE();
  return 0;
}

}  // namespace run
