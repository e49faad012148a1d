/*
 * Runs the program on a temporary drive tree and takes its output apart for the tests. The
 * constructor maps the drives, and Run fills a Launch whose working directory lies below the
 * tree's root. StatusLines and HasLine build on Lines, so they compare text without line endings.
 */
#include "e2e/spool.h"

#include <algorithm>

namespace e2e {

Spool::Spool() {
  Map('C', "c");
  Map('D', "d");
}

Result Spool::Run(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& extra_env, long fsize_limit) const {
  Launch l;
  l.args = args;
  l.cwd = Path(cwd);
  l.env = ProgramEnv(extra_env);
  l.fsize_limit = fsize_limit;
  return RunProgram(TARNWICK_BINARY, l);
}

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    // Only a CR directly before LF is dropped: "a\r\nb\rc" gives "a" and "b\rc".
    if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // An unfinished last line counts, but a final LF adds no empty one.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::vector<std::string> StatusLines(const std::string& out) {
  std::vector<std::string> status;
  for (const std::string& line : Lines(out)) {
    if (line.starts_with("Moveing ") || line.starts_with("Atempting to move ") ||
        line.starts_with("Moving ")) {
      status.push_back(line);
    }
  }
  return status;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // When one string is a prefix of the other, the offset is the shorter length: "ab" against "abc"
  // reports 2.
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; first difference at offset " << i;
}

bool HasLine(const std::string& out, const std::string& text) {
  const std::vector<std::string> lines = Lines(out);
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace e2e
