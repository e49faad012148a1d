#include "dos/win/win_paths.h"

#include <utility>

#include "dos/ascii.h"
#include "dos/cp437_text.h"
#include "dos/dos.h"
#include "dos/dos_name.h"
#include "dos/drive_paths_calls.h"

namespace dos::win {
namespace {

bool IsWideSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A host folder as a full path with backslashes, without a trailing one
// except at a drive's root.
std::wstring FullFolder(const std::wstring& folder) {
  // With no buffer the call returns the size needed including the final null; the second call
  // returns the length without it, so a result below the size means success. If either fails, the
  // folder is kept as given.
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
  // Empty views may hold a null pointer, which the comparison does not accept.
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
  const auto reach = [&](const std::wstring& folder) -> std::optional<size_t> {
    if (cwd.empty()) return std::nullopt;
    return PrefixReach(folder, cwd, IsWideSeparator, SameHostText);
  };
  if (TakeCurrentDrive(reach)) cwd_ = cwd;
}

std::optional<std::wstring> WinPaths::DriveFolder(char letter) const {
  auto it = drives_.find(AsciiUpper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

bool WinPaths::CurrentStart(std::wstring& folder, std::wstring& below) const {
  if (cwd_.empty()) return false;
  folder = *DriveFolder(current_);
  below = cwd_.substr(folder.size() == 3 ? 2 : folder.size());
  return true;
}

bool WinPaths::CurrentStep(std::wstring& folder, const std::wstring& name, std::string& form) {
  std::string bytes;
  DWORD error = 0;
  // The DOS name must lead back to this very folder; the listing's look at
  // the name found tells whether it is one.
  WIN32_FILE_ATTRIBUTE_DATA found{};
  if (!Cp437FromWide(name, bytes) || !HostNameForm(bytes, form) ||
      !SameHostText(cache_.Lookup(folder, form, &error, nullptr, &found), name) ||
      !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  folder = JoinHost(folder, name);
  return true;
}

uint16_t WinPaths::Look(Place& place, NoStamps*) {
  DWORD error = 0;
  // The name found is looked at, and its look kept; a name gone since the
  // folder was read is not found.
  place.host_name = cache_.Lookup(place.folder, place.form, &error, nullptr, &place.entry);
  return error != 0 ? kPathNotFound : 0;
}

bool WinPaths::Child(std::wstring& folder, const std::string& form, NoStamps&) {
  DWORD error = 0;
  // The listing's look at the name found tells whether it is a folder.
  WIN32_FILE_ATTRIBUTE_DATA found{};
  const std::wstring host = cache_.Lookup(folder, form, &error, nullptr, &found);
  if (host.empty() || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  folder = JoinHost(folder, host);
  return true;
}

bool WinPaths::Kept(const std::wstring& folder) const { return IsDirectory(folder); }

bool WinPaths::Into(const Place& place, std::wstring& folder) const {
  if (place.host_name.empty() || !place.is_directory()) return false;
  folder = place.host_path();
  return true;
}

}  // namespace dos::win

namespace dos {
template class DrivePaths<win::WinPaths, std::wstring, std::wstring, win::Place>;
}  // namespace dos
