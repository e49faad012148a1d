// The drive letters of a machine: the folders mapped over the host's own
// drives, the variables of the environment that map them, and the drive
// that holds the working directory.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dos/ascii.h"

namespace dos {

// An entry of the environment that maps a drive, TARNWICK_DRIVE_<L>=folder
// with a folder: its letter and folder. `small_letters` lets a small letter
// stand for its capital.
template <class Char>
bool DriveVariable(std::basic_string_view<Char> entry, bool small_letters, char& letter,
                   std::basic_string<Char>& folder) {
  static constexpr char kPrefix[] = "TARNWICK_DRIVE_";
  constexpr size_t kLen = sizeof kPrefix - 1;
  if (entry.size() <= kLen + 2 || entry[kLen + 1] != Char('=')) return false;
  for (size_t i = 0; i < kLen; ++i) {
    if (entry[i] != static_cast<Char>(kPrefix[i])) return false;
  }
  Char l = entry[kLen];
  if (small_letters && l >= Char('a') && l <= Char('z')) l = static_cast<Char>(l - 'a' + 'A');
  if (l < Char('A') || l > Char('Z')) return false;
  letter = static_cast<char>(l);
  folder.assign(entry.substr(kLen + 2));
  return true;
}

// The drive whose folder holds the working directory with the longest
// prefix of it. `reach(folder)` gives the length of the prefix a drive's
// folder takes, none when it does not hold the working directory.
template <class Drives, class Reach>
std::optional<char> DriveHolding(const Drives& drives, Reach&& reach) {
  std::optional<char> best;
  size_t length = 0;
  for (const auto& [letter, folder] : drives) {
    const std::optional<size_t> n = reach(folder);
    if (n && (!best || *n > length)) {
      best = letter;
      length = *n;
    }
  }
  return best;
}

// How much of the working directory `path` a drive's `folder` takes when it
// holds it: the folder's length without a closing separator, when the path
// begins with it (`same` compares two texts of that length) and goes on, if
// at all, with a separator; none when it does not hold it.
template <class Text, class IsSeparator, class Same>
std::optional<size_t> PrefixReach(const Text& folder, const Text& path, IsSeparator&& is_separator,
                                  Same&& same) {
  size_t n = folder.size();
  while (n > 0 && is_separator(folder[n - 1])) --n;
  if (path.size() < n || !same(path.substr(0, n), folder.substr(0, n))) return std::nullopt;
  if (path.size() > n && !is_separator(path[n])) return std::nullopt;
  return n;
}

// The current drive where no drive holds the working directory: C: when
// there is one, else the first.
template <class Drives>
char FallbackDrive(const Drives& drives) {
  return drives.count('C') ? 'C' : drives.begin()->first;
}

// What the paths of a machine keep of its drives: the drive map, which
// cannot change during the run, the current drive, the current directory
// once read, and the folders found, by their DOS text ("D:\OUT").
template <class HostText, class Folder>
class DriveTable {
 public:
  // These make no system call.
  bool HasDrive(char letter) const { return drives_.count(AsciiUpper(letter)) != 0; }
  char current_drive() const { return current_; }

 protected:
  // The current directory's DOS text, read once by `read(text, keep)`,
  // which returns whether it is known and sets `keep` false after a failure
  // to look (a device error, no descriptor left): that is asked again next
  // time, and only what the folders say is kept.
  template <class Read>
  bool KeptCurrentDirectory(std::string& text, Read&& read) {
    if (!current_text_) {
      std::string dos_text;
      bool keep = true;
      const bool known = read(dos_text, keep);
      if (!keep) {
        text.clear();
        return false;
      }
      current_known_ = known;
      current_text_ = known ? dos_text : std::string();
    }
    text = *current_text_;
    return current_known_;
  }

  // The current drive: the one whose folder holds the working directory
  // with the longest prefix of it (`reach` as for DriveHolding), else the
  // fallback. False when no drive holds it.
  template <class Reach>
  bool TakeCurrentDrive(Reach&& reach) {
    const std::optional<char> holder = DriveHolding(drives_, reach);
    if (holder) {
      current_ = *holder;
    } else if (!drives_.empty()) {
      current_ = FallbackDrive(drives_);
    }
    return holder.has_value();
  }

  std::map<char, HostText> drives_;
  char current_ = 'C';
  std::map<std::string, Folder> resolved_;

 private:
  std::optional<std::string> current_text_;
  bool current_known_ = false;
};

// The mapped folders put over a host's own drives: letters in any case,
// empty folders left out, each folder as `host_form` gives it.
template <class Drives, class Mapped, class HostForm>
void MapDrives(Drives& drives, const Mapped& mapped, HostForm&& host_form) {
  for (const auto& [letter, folder] : mapped) {
    const char l = AsciiUpper(letter);
    if (l >= 'A' && l <= 'Z' && !folder.empty()) drives.insert_or_assign(l, host_form(folder));
  }
}

}  // namespace dos
