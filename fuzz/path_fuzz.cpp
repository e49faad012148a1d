// Path completion over any name. The first byte picks the current directory
// of drive C: (the current drive); the rest is the name. A refusal is a stop
// with 64 "Bad file name" or 68 "Device unavailable"; an accepted name
// gives a completed path of at most 128 characters in DOS form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_name.h"
#include "fail/errors.h"
#include "fail/raise.h"
#include "files/file_layer.h"
#include "files/path_completion.h"
#include "fuzz_check.h"
#include "fuzz_dos.h"

namespace {

// Current directories of C:, as the system gives them. The long one leaves
// little room, so the 128-character limit is met often.
const char* const kDirectories[] = {
    "SPOOL",
    "",
    "MAIL\\IN",
    ("AAAAAAAA.AAA\\BBBBBBBB.BBB\\CCCCCCCC.CCC\\DDDDDDDD.DDD\\EEEEEEEE.EEE\\FFFFFFFF.FFF\\"
     "GGGGGGGG.GGG\\HHHHHHHH.HHH\\IIIIIIII"),
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return s;
}

// One component of a completed path: empty, or a name of at most eight
// characters, optionally a dot and at most three more, no leading dot.
bool IsDosComponent(std::string_view part) {
  if (part.empty()) return true;
  if (part[0] == '.') return false;
  const size_t dot = part.find('.');
  if (dot == std::string_view::npos) return part.size() <= 8;
  if (part.find('.', dot + 1) != std::string_view::npos) return false;
  return dot <= 8 && part.size() - dot - 1 <= 3;
}

void CheckCompleted(const std::string& path) {
  FUZZ_CHECK(path.size() >= 3 && path.size() <= files::kMaxPath);
  FUZZ_CHECK(path[0] >= 'A' && path[0] <= 'Z');
  FUZZ_CHECK(path[1] == ':');
  FUZZ_CHECK(IsSeparator(path[2]));
  size_t from = 3;
  for (size_t i = 2; i <= path.size(); ++i) {
    if (i < path.size()) {
      const unsigned char c = static_cast<unsigned char>(path[i]);
      FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
      FUZZ_CHECK(!dos::IsRefusedByte(c));
      FUZZ_CHECK(c >= 0x20 && c != '"' && c != '+' && c != ',' && c != ':' && c != ';' &&
                 c != '<' && c != '=' && c != '>' && c != '[' && c != ']' && c != '|');
    }
    if (i > 2 && (i == path.size() || IsSeparator(path[i]))) {
      FUZZ_CHECK(IsDosComponent(std::string_view(path).substr(from, i - from)));
      from = i + 1;
    }
  }
}

struct Outcome {
  bool ok = false;
  uint16_t reason = 0;
  std::string path;
  bool wildcard = false;
  bool operator==(const Outcome&) const = default;
};

Outcome ThroughLayer(tw_fuzz::DrivesDos& machine, const std::string& name) {
  files::FileLayer layer(machine);
  Outcome out;
  try {
    out.path = layer.CompletePath(name, &out.wildcard);
    out.ok = true;
  } catch (const fail::Raised& stop) {
    out.reason = stop.reason;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  tw_fuzz::DrivesDos machine;
  machine.c_directory = kDirectories[data[0] % (sizeof kDirectories / sizeof kDirectories[0])];
  const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome layer = ThroughLayer(machine, name);
  const files::Completed direct = files::Complete(machine, name);

  if (!layer.ok) {
    FUZZ_CHECK(layer.reason == fail::ErrorCode(fail::kBadFileName) ||
               layer.reason == fail::ErrorCode(fail::kDeviceUnavailable));
    FUZZ_CHECK(direct.error != 0 && fail::ErrorCode(direct.error) == layer.reason);
  } else {
    FUZZ_CHECK(direct.error == 0);
    FUZZ_CHECK(direct.path == layer.path && direct.wildcard == layer.wildcard);
    CheckCompleted(layer.path);
    // A * or ? in the last component always gives the wildcard mark (one
    // among the dropped characters of an extension gives it as well).
    const std::string last = layer.path.substr(files::LastComponent(layer.path));
    if (last.find_first_of("*?") != std::string::npos) FUZZ_CHECK(layer.wildcard);
    // A completed path completes to itself.
    const Outcome again = ThroughLayer(machine, layer.path);
    FUZZ_CHECK(again.ok && again.path == layer.path);
  }

  // Case does not matter: the name in capitals gives the same outcome.
  const std::string upper = Upper(name);
  if (upper != name) FUZZ_CHECK(ThroughLayer(machine, upper) == layer);
  return 0;
}
