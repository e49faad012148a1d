// The command-line splitter over any command tail. The first byte picks the
// limit (0 to 15, the slot array's size); the rest is the tail the machine
// hands the program. The split is compared with a plain reading of the rules:
// blanks and tabs separate, the first MAXARGS words are kept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fail/errors.h"
#include "fail/raise.h"
#include "fail/step_check.h"
#include "fuzz_check.h"
#include "fuzz_dos.h"
#include "run/comline.h"

namespace {

class TailDos : public tw_fuzz::RefusingDos {
 public:
  explicit TailDos(std::string tail) : tail_(std::move(tail)) {}
  std::string command_tail() override { return tail_; }

 private:
  std::string tail_;
};

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  bool inside = false;
  for (char c : line) {
    if (IsSeparator(c)) {
      inside = false;
    } else {
      if (!inside) words.emplace_back();
      inside = true;
      words.back() += c;
    }
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int16_t MAXARGS = static_cast<int16_t>(data[0] % (run::Slots::kCount + 1));
  const std::string tail(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The normalised line: no leading blank, ended at the first CR or NUL,
  // a to z in capitals, every other byte as it was.
  const std::string CL = run::NormalisedTail(tail);
  FUZZ_CHECK(CL.empty() || CL[0] != ' ');
  FUZZ_CHECK(CL.size() <= tail.size());
  size_t start = 0;
  while (start < tail.size() && tail[start] == ' ') ++start;
  for (size_t i = 0; i < CL.size(); ++i) {
    const char raw = tail[start + i];
    FUZZ_CHECK(raw != '\r' && raw != '\0');
    const char want = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 0x20) : raw;
    FUZZ_CHECK(CL[i] == want);
  }
  const size_t end = start + CL.size();
  FUZZ_CHECK(end == tail.size() || tail[end] == '\r' || tail[end] == '\0');

  TailDos machine(tail);
  fail::NoStepCheck check;
  run::Slots slots;
  int16_t NUMARGS = -1;
  try {
    run::COMLINE(NUMARGS, slots, MAXARGS, machine, check);
  } catch (const fail::Raised& stop) {
    // Only a line longer than a 16-bit length may stop the splitter.
    FUZZ_CHECK(stop.reason == fail::ErrorCode(fail::kOverflow) && CL.size() > 32767);
    return 0;
  }

  const std::vector<std::string> words = Words(CL);
  const size_t kept = std::min<size_t>(words.size(), static_cast<size_t>(MAXARGS));
  FUZZ_CHECK(NUMARGS >= 0 && NUMARGS <= MAXARGS);
  FUZZ_CHECK(static_cast<size_t>(NUMARGS) == kept);
  for (int16_t k = 1; k <= run::Slots::kCount; ++k) {
    const std::string& arg = slots(k);
    if (k > NUMARGS) {
      FUZZ_CHECK(arg.empty());
      continue;
    }
    FUZZ_CHECK(!arg.empty());
    for (char c : arg) {
      FUZZ_CHECK(c != ' ' && c != '\t' && c != '\r' && c != '\0');
      FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    }
    FUZZ_CHECK(arg == words[static_cast<size_t>(k - 1)]);
  }

  // A second call appends: every argument doubled, the count the same.
  int16_t again = -1;
  run::COMLINE(again, slots, MAXARGS, machine, check);
  FUZZ_CHECK(again == NUMARGS);
  for (int16_t k = 1; k <= NUMARGS; ++k) {
    const std::string& word = words[static_cast<size_t>(k - 1)];
    FUZZ_CHECK(slots(k) == word + word);
  }
  return 0;
}
