// The line reader over any file content: OPENLINES, then ATEND and READLINE
// until the end. The lines must put the file back together: each line's bytes
// in order (zero bytes dropped), each ended by CR (with the LF behind it used
// up) or by the end of the data, which is the end of the file or its first
// 1Ah. The same lines must come whether a system read brings 512 bytes or one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fail/errors.h"
#include "fail/raise.h"
#include "files/file_layer.h"
#include "fuzz_check.h"
#include "fuzz_dos.h"

namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr char kEOF = 0x1A;

std::vector<std::string> ReadAll(const std::string& content, size_t read_limit) {
  tw_fuzz::OneFileDos machine(content);
  machine.read_limit = read_limit;
  files::FileLayer layer(machine);
  layer.OPENLINES("list.dat", 2);

  std::vector<std::string> lines;
  while (layer.ATEND(2) == files::kFalse) {
    // Every line uses up at least one byte, so the reader ends.
    FUZZ_CHECK(lines.size() <= content.size());
    lines.push_back(layer.READLINE(2));
  }
  // At the end: it stays the end, the system is not asked again, and one
  // more line is "Input past end of file".
  const size_t delivered = machine.delivered;
  FUZZ_CHECK(layer.ATEND(2) == files::kTrue);
  bool past_end = false;
  try {
    (void)layer.READLINE(2);
  } catch (const fail::Raised& stop) {
    past_end = stop.reason == fail::ErrorCode(fail::kInputPastEnd);
  }
  FUZZ_CHECK(past_end);
  FUZZ_CHECK(layer.ATEND(2) == files::kTrue);
  FUZZ_CHECK(machine.delivered == delivered);
  FUZZ_CHECK(delivered <= content.size());
  layer.CLOSEFILES({2});
  FUZZ_CHECK(!machine.is_open);
  return lines;
}

void CheckLine(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    FUZZ_CHECK(line[i] != '\0' && line[i] != kEOF);
    // A CR stays in a line only behind a line feed.
    if (line[i] == kCR) FUZZ_CHECK(i > 0 && line[i - 1] == kLF);
  }
}

// Walks the data along the lines: nothing lost, nothing added.
void CheckReassembly(const std::string& content, const std::vector<std::string>& lines) {
  const std::string data = content.substr(0, content.find(kEOF));
  size_t at = 0;
  auto skip_zeros = [&] {
    while (at < data.size() && data[at] == '\0') ++at;
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    FUZZ_CHECK(at < data.size());  // a line needs a byte to begin
    for (char c : lines[n]) {
      skip_zeros();
      FUZZ_CHECK(at < data.size() && data[at] == c);
      ++at;
    }
    skip_zeros();
    if (at == data.size()) {
      FUZZ_CHECK(n + 1 == lines.size());  // only the last line ends with the data
      break;
    }
    FUZZ_CHECK(data[at] == kCR);
    ++at;
    if (at < data.size() && data[at] == kLF) ++at;
  }
  FUZZ_CHECK(at == data.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = ReadAll(content, 0xFFFF);
  size_t total = 0;
  for (const std::string& line : lines) {
    CheckLine(line);
    total += line.size();
  }
  FUZZ_CHECK(total <= size);
  CheckReassembly(content, lines);
  FUZZ_CHECK(ReadAll(content, 1) == lines);
  FUZZ_CHECK(ReadAll(content, 7) == lines);
  return 0;
}
