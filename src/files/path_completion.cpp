#include "files/path_completion.h"

#include "dos/ascii.h"

#include <string_view>

#include "dos/dos_name.h"
#include "fail/errors.h"
#include "files/error_map.h"

namespace files {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The completed path as it grows. Every stored component is its text and
// the separator after it, and neither the texts of the name (formed) nor
// those of the current directory hold a separator: so the component that
// ".." takes away begins after the separator before the last one, and
// nothing is stored past the root but components. No store per component
// is kept, and the path is built in one allocation.
struct Builder {
  std::string& out;
  std::string formed;  // one formed component; fits the string's own room

  // Where the last stored component begins; 0 when none is stored.
  size_t LastStart() const {
    if (out.size() <= kRootLength) return 0;
    size_t end = out.size();
    if (IsSeparator(out[end - 1])) --end;
    while (!IsSeparator(out[end - 1])) --end;
    return end;
  }

  // One component and the separator after it (0 at the end of the name).
  // False when the name is refused.
  bool Component(std::string_view text, char separator, bool& wildcard) {
    wildcard = false;
    if (text == ".") return true;
    if (text == "..") {
      const size_t start = LastStart();
      if (start == 0) return false;
      out.resize(start);
      return true;
    }
    if (!text.empty()) {
      if (!dos::FormComponent(text, formed, &wildcard)) return false;
      out += formed;
    }
    if (separator != 0) out.push_back(separator);
    // Stored text only grows within a component, so testing here is testing
    // after every stored character.
    return out.size() <= kMaxPath;
  }

  // "X:" and the root's separator.
  static constexpr size_t kRootLength = 3;
};

}  // namespace

size_t LastComponent(const std::string& path) {
  // From the end, one byte at a time: a path is short, and a search for
  // either of two bytes scans the set for each of them.
  size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  return at;
}

namespace {

// A refused name's completion, written over `result` in place.
void Refuse(Completed& result, uint8_t number) {
  result.path.clear();
  result.wildcard = false;
  result.error = number;
  result.name_at = 0;
}

// The drive a name begins on, asked of the system: its letter, or 0 with
// the refusal in `error`. `next` is where the name goes on after it.
char DriveOf(dos::Dos& dos, const std::string& name, size_t& next, uint8_t& error) {
  char letter;
  next = 0;
  if (name.size() >= 2 && name[1] == ':') {
    letter = dos::AsciiUpper(name[0]);
    next = 2;
    // Only A to Z name drives; anything else is a drive that is not there.
    if (letter < 'A' || letter > 'Z') {
      error = fail::kDeviceUnavailable;
      return 0;
    }
  } else {
    letter = static_cast<char>('A' + dos.current_drive());
  }
  const uint8_t drive = static_cast<uint8_t>(letter - 'A' + 1);
  if (dos.free_space(drive).sectors_per_cluster == 0xFFFF) {
    error = fail::kDeviceUnavailable;
    return 0;
  }
  return letter;
}

// The completion once the drive is there, written into `result`: its path
// is built in the room it has.
void CompleteOn(dos::Dos& dos, const std::string& name, char letter, size_t next,
                Completed& result) {
  const uint8_t drive = static_cast<uint8_t>(letter - 'A' + 1);

  Builder b{result.path, {}};
  b.out.reserve(kMaxPath + 1);
  b.out.assign({letter, ':'});
  result.wildcard = false;
  result.error = 0;
  bool wildcard = false;
  if (next < name.size() && IsSeparator(name[next])) {
    b.out.push_back(name[next++]);
  } else {
    std::string dir;
    const dos::Status st = dos.current_directory(drive, dir);
    if (st.critical) return Refuse(result, fail::CriticalError(dos, st));
    if (!st.ok()) return Refuse(result, fail::kDeviceUnavailable);
    // The directory as the system keeps it, stored as it is; its components
    // can be taken away by ".." like those of the name.
    b.out.push_back('\\');
    size_t from = 0;
    while (from < dir.size()) {
      size_t to = from;
      while (to < dir.size() && !IsSeparator(dir[to])) ++to;
      b.out.append(dir, from, to - from);
      b.out.push_back(to < dir.size() ? dir[to] : '\\');
      from = to + 1;
    }
    if (b.out.size() > kMaxPath) return Refuse(result, fail::kBadFileName);
  }

  // The rest, component by component; the refused bytes and the counts of
  // eight and three are the rules of a DOS name component.
  size_t from = next;
  while (from <= name.size() && next <= name.size()) {
    size_t to = from;
    while (to < name.size() && !IsSeparator(name[to])) ++to;
    const std::string_view text(name.data() + from, to - from);
    const char separator = to < name.size() ? name[to] : 0;
    if (to == name.size() && text.empty()) break;  // nothing after the last separator
    if (!b.Component(text, separator, wildcard)) return Refuse(result, fail::kBadFileName);
    from = to + 1;
  }
  result.wildcard = wildcard;
  result.name_at = LastComponent(result.path);
}

}  // namespace

Completed Complete(dos::Dos& dos, const std::string& name) {
  Completed result;
  size_t next = 0;
  uint8_t error = 0;
  const char letter = DriveOf(dos, name, next, error);
  if (letter == 0) {
    Refuse(result, error);
  } else {
    CompleteOn(dos, name, letter, next, result);
  }
  return result;
}

const Completed& CompletionMemo::Complete(dos::Dos& dos, const std::string& name) {
  size_t next = 0;
  uint8_t error = 0;
  const char letter = DriveOf(dos, name, next, error);
  if (letter == 0) {
    Refuse(last_, error);
    return last_;
  }
  // A name from a drive's root depends on nothing but its own text once the
  // drive is there; any other depends on the current directory as well.
  if (next != 2 || name.size() < 3 || !IsSeparator(name[2])) {
    CompleteOn(dos, name, letter, next, last_);
    return last_;
  }
  // The last kept first: a file is named by call after call.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[(next_ + entries_.size() - 1 - i) % entries_.size()];
    if (entry.used && entry.name == name) return entry.result;
  }
  // The oldest slot is filled in the room its texts have, and counts only
  // once it is whole.
  Entry& slot = entries_[next_];
  slot.used = false;
  CompleteOn(dos, name, letter, next, slot.result);
  slot.name = name;
  slot.used = true;
  next_ = (next_ + 1) % entries_.size();
  return slot.result;
}

}  // namespace files
