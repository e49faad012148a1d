#include "dos/path_walk.h"

#include <algorithm>

#include "dos/ascii.h"

namespace dos {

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

FolderText::FolderText(char drive, std::string below_root) : text_(std::move(below_root)) {
  folders_ = PathComponents(text_);
  last_ = folders_.back();
  folders_.pop_back();
  std::erase_if(folders_, [](std::string_view part) { return part.empty(); });
  key_.assign(1, drive);
  key_ += ':';
  for (std::string_view part : folders_) {
    key_ += '\\';
    key_ += part;
  }
}

}  // namespace dos
