#include "dos/win/win_paths.h"

#include <utility>

#include "dos/ascii.h"
#include "dos/cp437_text.h"
#include "dos/dos.h"
#include "dos/dos_name.h"
#include "dos/mapped_drives.h"
#include "dos/path_walk.h"

namespace dos::win {
namespace {

bool IsWideSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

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
  MapDrives(drives_, mapped, FullFolder);
  // The current drive: the drive whose folder is the longest prefix of the
  // working directory.
  const std::wstring cwd =
      working_directory.empty() ? std::wstring() : FullFolder(working_directory);
  const std::optional<char> holder =
      DriveHolding(drives_, [&](const std::wstring& folder) -> std::optional<size_t> {
        const bool root = folder.size() == 3 && folder[2] == L'\\';
        const size_t length = root ? 2 : folder.size();
        const bool inside = !cwd.empty() && cwd.size() >= length &&
                            SameHostText(cwd.substr(0, length), folder.substr(0, length)) &&
                            (cwd.size() == length || IsWideSeparator(cwd[length]));
        return inside ? std::optional(length) : std::nullopt;
      });
  if (holder) {
    current_ = *holder;
    cwd_ = cwd;
  } else if (!drives_.empty()) {
    current_ = FallbackDrive(drives_);
  }
}

std::optional<std::wstring> WinPaths::DriveFolder(char letter) const {
  auto it = drives_.find(AsciiUpper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

bool WinPaths::CurrentDirectory(std::string& text) {
  return KeptCurrentDirectory(text, [&](std::string& dos_text, bool&) {
    std::wstring folder = cwd_.empty() ? std::wstring() : *DriveFolder(current_);
    const auto step = [&](const std::wstring& name, std::string& form) {
      std::string bytes;
      DWORD error = 0;
      // The DOS name must lead back to this very folder.
      if (!Cp437FromWide(name, bytes) || !HostNameForm(bytes, form) ||
          !SameHostText(cache_.Lookup(folder, form, &error), name) ||
          !IsDirectory(JoinHost(folder, name))) {
        return false;
      }
      folder = JoinHost(folder, name);
      return true;
    };
    return !cwd_.empty() && DosTextBelow(cwd_.substr(folder.size() == 3 ? 2 : folder.size()),
                                         IsWideSeparator, step, dos_text);
  });
}

uint16_t WinPaths::Resolve(std::string_view path, Place& out) {
  if (const uint16_t code = Walk(path, out)) return code;
  return LookUp(out);
}

uint16_t WinPaths::ResolveFolderOf(std::string_view path, Place& out) { return Walk(path, out); }

uint16_t WinPaths::LookUp(Place& place) {
  place.host_name.clear();
  if (place.form.empty() || place.wildcard) return 0;
  DWORD error = 0;
  // The name found is looked at, and its look kept; a name gone since the
  // folder was read is not found.
  place.host_name = cache_.Lookup(place.folder, place.form, &error, nullptr, &place.entry);
  return error != 0 ? kPathNotFound : 0;
}

uint16_t WinPaths::Walk(std::string_view path, Place& out) {
  const auto root = [&](char drive) { return DriveFolder(drive); };
  const auto current = [&](std::string& text) { return CurrentDirectory(text); };
  const auto child = [&](std::wstring& folder, const std::string& form) {
    DWORD error = 0;
    const std::wstring host = cache_.Lookup(folder, form, &error);
    if (host.empty()) return false;
    std::wstring next = JoinHost(folder, host);
    if (!IsDirectory(next)) return false;
    folder = std::move(next);
    return true;
  };
  // A folder found earlier and gone since is walked to afresh.
  const auto valid = [](const std::wstring& folder) { return IsDirectory(folder); };
  return WalkDosPath(path, current_, resolved_, out, root, current, child, valid);
}

uint16_t WinPaths::ResolveFolder(std::string_view path, std::wstring& folder, char& drive) {
  const auto resolve = [&](std::string_view p, Place& place) { return Resolve(p, place); };
  const auto into = [](const Place& place, std::wstring& out) {
    if (place.host_name.empty() || !place.is_directory()) return false;
    out = place.host_path();
    return true;
  };
  return ResolveFolderPath<Place>(path, folder, drive, resolve, into);
}

}  // namespace dos::win
