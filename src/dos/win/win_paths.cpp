#include "dos/win/win_paths.h"

#include <vector>

#include "dos/ascii.h"
#include "dos/cp437_text.h"
#include "dos/dos.h"
#include "dos/dos_name.h"

namespace dos::win {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsWideSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::vector<std::string_view> Components(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    size_t to = from;
    while (to < text.size() && !IsSeparator(text[to])) ++to;
    parts.push_back(text.substr(from, to - from));
    if (to >= text.size()) break;
    from = to + 1;
  }
  return parts;
}

// A host folder as a full path with backslashes, without a trailing one
// except at a drive's root.
std::wstring FullFolder(const std::wstring& folder) {
  DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  std::wstring full = folder;
  if (size > 0) {
    std::wstring buffer(size, L'\0');
    const DWORD n = GetFullPathNameW(folder.c_str(), size, buffer.data(), nullptr);
    if (n > 0 && n < size) full.assign(buffer.data(), n);
  }
  for (wchar_t& c : full) {
    if (c == L'/') c = L'\\';
  }
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool SameHostText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

const std::wstring Place::name_on_host() const {
  return host_name.empty() ? WideFrom437(form) : host_name;
}

WinPaths::WinPaths(const std::map<char, std::wstring>& mapped,
                   const std::wstring& working_directory) {
  const DWORD real = GetLogicalDrives();
  for (char l = 'A'; l <= 'Z'; ++l) {
    if (real & (1u << (l - 'A'))) drives_[l] = std::wstring(1, static_cast<wchar_t>(l)) + L":\\";
  }
  for (const auto& [letter, folder] : mapped) {
    const char l = AsciiUpper(letter);
    if (l >= 'A' && l <= 'Z' && !folder.empty()) drives_.insert_or_assign(l, FullFolder(folder));
  }
  // The current drive: the drive whose folder is the longest prefix of the
  // working directory.
  const std::wstring cwd =
      working_directory.empty() ? std::wstring() : FullFolder(working_directory);
  size_t best = 0;
  bool found = false;
  for (const auto& [letter, folder] : drives_) {
    if (cwd.empty()) break;
    const bool root = folder.size() == 3 && folder[2] == L'\\';
    const size_t length = root ? 2 : folder.size();
    const bool inside = cwd.size() >= length &&
                        SameHostText(cwd.substr(0, length), folder.substr(0, length)) &&
                        (cwd.size() == length || IsWideSeparator(cwd[length]));
    if (inside && (!found || length > best)) {
      best = length;
      current_ = letter;
      found = true;
    }
  }
  if (found) {
    cwd_ = cwd;
  } else if (!drives_.empty()) {
    current_ = drives_.count('C') ? 'C' : drives_.begin()->first;
  }
}

bool WinPaths::HasDrive(char letter) const { return drives_.count(AsciiUpper(letter)) != 0; }

std::optional<std::wstring> WinPaths::DriveFolder(char letter) const {
  auto it = drives_.find(AsciiUpper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

bool WinPaths::CurrentDirectory(std::string& text) {
  if (!current_text_) {
    std::string dos_text;
    bool known = !cwd_.empty();
    std::wstring folder;
    if (known) {
      folder = *DriveFolder(current_);
      const bool root = folder.size() == 3;
      std::wstring rest = cwd_.substr(root ? 2 : folder.size());
      size_t from = 0;
      while (known && from < rest.size()) {
        size_t to = from;
        while (to < rest.size() && !IsWideSeparator(rest[to])) ++to;
        const std::wstring name = rest.substr(from, to - from);
        from = to + 1;
        if (name.empty()) continue;
        std::string bytes;
        std::string form;
        DWORD error = 0;
        // The DOS name must lead back to this very folder.
        if (!Cp437FromWide(name, bytes) || !HostNameForm(bytes, form) ||
            !SameHostText(cache_.Lookup(folder, form, &error), name) ||
            !IsDirectory(JoinHost(folder, name))) {
          known = false;
          break;
        }
        folder = JoinHost(folder, name);
        if (!dos_text.empty()) dos_text += '\\';
        dos_text += form;
      }
    }
    current_known_ = known;
    current_text_ = known ? dos_text : std::string();
  }
  text = *current_text_;
  return current_known_;
}

uint16_t WinPaths::Resolve(std::string_view path, Place& out) {
  if (const uint16_t code = Walk(path, out, false)) return code;
  return LookUp(out);
}

uint16_t WinPaths::ResolveFolderOf(std::string_view path, Place& out) {
  return Walk(path, out, false);
}

uint16_t WinPaths::LookUp(Place& place) {
  place.host_name.clear();
  if (place.form.empty() || place.wildcard) return 0;
  DWORD error = 0;
  place.host_name = cache_.Lookup(place.folder, place.form, &error);
  if (error != 0) return kPathNotFound;
  if (!place.host_name.empty() &&
      !GetFileAttributesExW(place.host_path().c_str(), GetFileExInfoStandard, &place.entry)) {
    // Gone since the folder was read.
    cache_.Removed(place.folder, place.host_name);
    place.host_name.clear();
  }
  return 0;
}

uint16_t WinPaths::Walk(std::string_view path, Place& out, bool again) {
  out = Place{};
  std::string_view rest(path);
  char drive = current_;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = AsciiUpper(rest[0]);
    rest.remove_prefix(2);
  }
  const std::optional<std::wstring> root = DriveFolder(drive);
  if (!root) return kPathNotFound;
  out.drive = drive;
  const bool absolute = !rest.empty() && IsSeparator(rest[0]);
  if (absolute) rest.remove_prefix(1);
  std::string full(rest);
  if (!absolute && drive == current_) {
    std::string current;
    if (!CurrentDirectory(current)) return kPathNotFound;
    if (!current.empty()) full = current + "\\" + full;
  }
  const std::vector<std::string_view> parts = Components(full);
  std::string key(1, drive);
  key += ":";
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    if (parts[k].empty()) continue;  // an empty component stands for nothing
    key += '\\';
    key += parts[k];
  }
  std::wstring folder = *root;
  auto known = resolved_.find(key);
  if (known != resolved_.end()) {
    folder = known->second;
    // A folder resolved earlier and gone since is resolved afresh once.
    if (!again && !IsDirectory(folder)) {
      resolved_.erase(known);
      return Walk(path, out, true);
    }
  } else {
    for (size_t k = 0; k + 1 < parts.size(); ++k) {
      if (parts[k].empty()) continue;
      std::string form;
      bool wild = false;
      if (!FormComponent(parts[k], form, &wild) || wild) return kPathNotFound;
      DWORD error = 0;
      const std::wstring host = cache_.Lookup(folder, form, &error);
      if (host.empty()) return kPathNotFound;
      const std::wstring child = JoinHost(folder, host);
      if (!IsDirectory(child)) return kPathNotFound;
      folder = child;
    }
    if (!IsDirectory(folder)) return kPathNotFound;
    resolved_.emplace(key, folder);
  }
  out.folder = folder;
  const std::string_view last = parts.back();
  if (last.empty()) return 0;
  if (!FormComponent(last, out.form, &out.wildcard)) out.form.clear();
  return 0;
}

uint16_t WinPaths::ResolveFolder(std::string_view path, std::wstring& folder, char& drive) {
  Place place;
  const uint16_t code = Resolve(path, place);
  if (code != 0) return code;
  drive = place.drive;
  if (place.form.empty()) {
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    if (!rest.empty() && !(rest.size() == 1 && IsSeparator(rest[0])) && !IsSeparator(rest.back())) {
      return kPathNotFound;
    }
    folder = place.folder;
    return 0;
  }
  if (place.host_name.empty() || !place.is_directory()) return kPathNotFound;
  folder = place.host_path();
  return 0;
}

}  // namespace dos::win
