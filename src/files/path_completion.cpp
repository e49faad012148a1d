#include "files/path_completion.h"

#include <vector>

#include "fail/errors.h"
#include "files/error_map.h"

namespace files {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Refused(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<':
    case '=': case '>': case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

char Capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Builds the completed path one stored character at a time, keeping where
// each component begins so that ".." can take the one before it away.
class Builder {
 public:
  bool Store(char c) {
    out_.push_back(c);
    return out_.size() <= kMaxPath;
  }
  // A separator ends the root or a component; a new component begins after it.
  bool Separator(char c) {
    if (!Store(c)) return false;
    starts_.push_back(out_.size());
    ResetComponent();
    return true;
  }
  void Root() {
    starts_.clear();
    starts_.push_back(out_.size());
    ResetComponent();
  }

  // The component in hand is complete: "." goes, ".." takes the one before
  // it along. Returns false for ".." with nothing before it. `dropped` tells
  // whether the separator that follows must not be stored.
  bool EndComponent(bool& dropped) {
    dropped = false;
    const size_t start = starts_.back();
    const std::string_view comp(out_.data() + start, out_.size() - start);
    if (comp == ".") {
      out_.resize(start);
      dropped = true;
    } else if (comp == "..") {
      if (starts_.size() < 2) return false;
      starts_.pop_back();
      out_.resize(starts_.back());
      dropped = true;
    }
    return true;
  }
  // After a dropped component the next one starts where it stood.
  void Restart() { ResetComponent(); }

  // One character of a component, by the component rules. False on a
  // refusal or when the path grows past its limit.
  bool Character(char c) {
    const size_t length = out_.size() - starts_.back();
    if (leading_dot_) {
      // Only "." and ".." may begin with a dot.
      if (c != '.' || length != 1) return false;
      return Store(c);
    }
    if (c == '.') {
      if (length == 0) {
        leading_dot_ = true;
        return Store(c);
      }
      if (has_dot_) return false;
      has_dot_ = true;
      return Store(c);
    }
    if (c == '*' || c == '?') wildcard_ = true;
    if (!has_dot_) {
      if (before_ < 8) {
        ++before_;
        return Store(c);
      }
      has_dot_ = true;
      if (!Store('.')) return false;
    }
    if (after_ < 3) {
      ++after_;
      return Store(c);
    }
    return true;  // beyond three characters of extension: dropped
  }

  bool wildcard() const { return wildcard_; }
  std::string& text() { return out_; }

 private:
  void ResetComponent() {
    has_dot_ = false;
    leading_dot_ = false;
    wildcard_ = false;
    before_ = 0;
    after_ = 0;
  }

  std::string out_;
  std::vector<size_t> starts_;
  bool has_dot_ = false;
  bool leading_dot_ = false;
  bool wildcard_ = false;
  int before_ = 0;
  int after_ = 0;
};

}  // namespace

size_t LastComponent(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

Completed Complete(dos::Dos& dos, const std::string& name) {
  Completed result;
  auto fail_with = [&](uint8_t number) {
    result.path.clear();
    result.wildcard = false;
    result.error = number;
    return result;
  };

  char letter;
  size_t next = 0;
  if (name.size() >= 2 && name[1] == ':') {
    letter = Capital(name[0]);
    next = 2;
    // Only A to Z name drives; anything else is a drive that is not there.
    if (letter < 'A' || letter > 'Z') return fail_with(fail::kDeviceUnavailable);
  } else {
    letter = static_cast<char>('A' + dos.current_drive());
  }
  const uint8_t drive = static_cast<uint8_t>(letter - 'A' + 1);
  if (dos.free_space(drive).sectors_per_cluster == 0xFFFF) {
    return fail_with(fail::kDeviceUnavailable);
  }

  Builder b;
  b.Store(letter);
  b.Store(':');
  if (next >= name.size() || !IsSeparator(name[next])) {
    std::string dir;
    const dos::Status st = dos.current_directory(drive, dir);
    if (st.critical) return fail_with(CriticalError(dos, st));
    if (!st.ok()) return fail_with(fail::kDeviceUnavailable);
    // The directory as the system keeps it; its components can be taken
    // away by ".." like those of the name.
    if (!b.Store('\\')) return fail_with(fail::kBadFileName);
    b.Root();
    for (char c : dir) {
      if (!(IsSeparator(c) ? b.Separator(c) : b.Store(c))) return fail_with(fail::kBadFileName);
    }
    if (!dir.empty() && !IsSeparator(dir.back()) && !b.Separator('\\')) {
      return fail_with(fail::kBadFileName);
    }
  } else {
    if (!b.Store(name[next])) return fail_with(fail::kBadFileName);
    b.Root();
    ++next;
  }

  for (size_t i = next; i < name.size(); ++i) {
    const char c = name[i];
    if (IsSeparator(c)) {
      bool dropped;
      if (!b.EndComponent(dropped)) return fail_with(fail::kBadFileName);
      if (dropped) {
        b.Restart();
      } else if (!b.Separator(c)) {
        return fail_with(fail::kBadFileName);
      }
      continue;
    }
    if (Refused(static_cast<unsigned char>(c))) return fail_with(fail::kBadFileName);
    if (!b.Character(Capital(c))) return fail_with(fail::kBadFileName);
  }
  bool dropped;
  if (!b.EndComponent(dropped)) return fail_with(fail::kBadFileName);
  result.wildcard = dropped ? false : b.wildcard();
  result.path = std::move(b.text());
  return result;
}

}  // namespace files
