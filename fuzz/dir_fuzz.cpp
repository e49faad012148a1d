// The built-in DIR command's parser, its name completion and the 8.3
// wildcard match over any bytes. The input up to its first zero byte is the
// interpreter's command tail; the bytes after it are one file name. The name
// in DOS form is matched by every all-covering pattern and by itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dir_command.h"
#include "dos/dos_name.h"
#include "dos/dos_wildcard.h"
#include "fuzz_check.h"

namespace {

const char* const kDirectories[] = {"SPOOL", "", "MAIL\\IN"};

void CheckSpec(const dos::DirSpec& filespec, bool as_pattern) {
  const std::string& d = filespec.directory;
  FUZZ_CHECK(d.size() >= 3 && d[0] >= 'A' && d[0] <= 'Z' && d[1] == ':' && d[2] == '\\');
  FUZZ_CHECK(!filespec.pattern.empty());
  const bool wild = filespec.pattern.find_first_of("*?") != std::string::npos;
  if (as_pattern) {
    FUZZ_CHECK(filespec.pattern.find('.') != std::string::npos);
  } else {
    FUZZ_CHECK(!wild);
  }
  for (char c : filespec.pattern) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view tail = input.substr(0, zero);
  const std::string_view name_text =
      zero == std::string_view::npos ? std::string_view{} : input.substr(zero + 1);

  const dos::DirCommand cmd = dos::ParseDirTail(tail);
  if (!cmd.error.empty()) FUZZ_CHECK(cmd.error.find('\r') == std::string::npos);
  FUZZ_CHECK(cmd.filespec.find('\r') == std::string::npos);
  FUZZ_CHECK(cmd.target.find('\r') == std::string::npos);
  if (cmd.append) FUZZ_CHECK(cmd.redirect);

  const std::string_view current = kDirectories[size % 3];
  const bool known = (size & 4) == 0;
  dos::DirSpec filespec;
  const bool spec_ok = dos::CompleteDirName(cmd.filespec, 'C', current, known, true, filespec);
  if (spec_ok) CheckSpec(filespec, true);
  dos::DirSpec target;
  if (dos::CompleteDirName(cmd.target, 'C', current, known, false, target))
    CheckSpec(target, false);

  std::string name;
  bool wildcard = false;
  if (!dos::FormComponent(name_text, name, &wildcard)) return 0;
  if (spec_ok) (void)dos::MatchDosPattern(filespec.pattern, name);
  (void)dos::MatchDosPattern(name, std::string(name_text));
  if (wildcard) return 0;
  FUZZ_CHECK(dos::MatchDosPattern("*.*", name));
  FUZZ_CHECK(dos::MatchDosPattern("*", name));
  FUZZ_CHECK(dos::MatchDosPattern("????????.???", name));
  FUZZ_CHECK(dos::MatchDosPattern(name, name));
  // Its own name with the extension's letters hidden by ? still matches.
  std::string masked = name;
  const size_t dot = masked.find('.');
  if (dot != std::string::npos) {
    for (size_t i = dot + 1; i < masked.size(); ++i) masked[i] = '?';
    FUZZ_CHECK(dos::MatchDosPattern(masked, name));
  }
  return 0;
}
