/*
 * Cuts the text of a DOS path apart without asking the host anything. TakeDrive strips the drive,
 * and FolderText cuts the rest at its last separator and builds the folder's key; folders() splits
 * that same part with PathComponents. The views handed out point into the caller's text.
 */
#include "dos/path_walk.h"

#include <algorithm>

#include "dos/ascii.h"

namespace dos {

// An empty text gives one empty component, and a separator at the end gives an empty last one.
std::vector<std::string_view> PathComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    size_t to = from;
    while (to < text.size() && !IsPathSeparator(text[to])) ++to;
    parts.push_back(text.substr(from, to - from));
    if (to >= text.size()) break;
    from = to + 1;
  }
  return parts;
}

char TakeDrive(std::string_view& path, char current) {
  if (path.size() < 2 || path[1] != ':') return current;
  const char drive = AsciiUpper(path[0]);
  path.remove_prefix(2);
  return drive;
}

bool NamesItsFolder(std::string_view path) {
  TakeDrive(path, 0);
  return path.empty() || IsPathSeparator(path.back());
}

FolderText::FolderText(char drive, std::string_view below_root) {
  size_t cut = below_root.size();
  while (cut > 0 && !IsPathSeparator(below_root[cut - 1])) --cut;
  last_ = below_root.substr(cut);
  folder_part_ = below_root.substr(0, cut);
  // The key names each folder once, whichever separators and however many
  // stood between them.
  key_.reserve(3 + folder_part_.size());
  key_.assign(1, drive);
  key_ += ':';
  // Most paths are written with single backslashes: their key is their text.
  if (!folder_part_.empty() && folder_part_[0] != '\\' &&
      folder_part_.find('/') == std::string_view::npos &&
      folder_part_.find("\\\\") == std::string_view::npos) {
    key_ += '\\';
    // The separator that ends the part is left off: "A\B\" on drive D gives "D:\A\B".
    key_.append(folder_part_.substr(0, folder_part_.size() - 1));
    return;
  }
  // A backslash is written only once a component's first character follows, so "A//B\" gives
  // "D:\A\B" too, and an empty part leaves "D:".
  bool at_start = true;
  for (const char c : folder_part_) {
    if (IsPathSeparator(c)) {
      at_start = true;
      continue;
    }
    if (at_start) key_ += '\\';
    at_start = false;
    key_ += c;
  }
}

std::vector<std::string_view> FolderText::folders() const {
  std::vector<std::string_view> parts;
  if (folder_part_.empty()) return parts;
  parts = PathComponents(folder_part_.substr(0, folder_part_.size() - 1));
  std::erase_if(parts, [](std::string_view part) { return part.empty(); });
  return parts;
}

}  // namespace dos
