#include "dos/win/win_dir_cache.h"

#include <utility>

#include "dos/cp437_text.h"
#include "dos/dos_name.h"

namespace dos::win {
namespace {

// The DOS form of a host name, with its bytes; false when it has none (a
// character outside code page 437 counts as none).
bool FormOf(const std::wstring& wide, std::string& bytes, std::string& form) {
  return Cp437FromWide(wide, bytes) && HostNameForm(bytes, form);
}

void Insert(DirCache::Names& listing, const std::wstring& wide) {
  std::string bytes;
  std::string form;
  if (FormOf(wide, bytes, form)) listing.Add(form, HostName{std::move(bytes), wide});
}

// Whether a change could hide within the tick of the stamp: a stamp in
// whole seconds (a file system that keeps no finer time) from the last two
// seconds.
bool Racy(const FILETIME& stamp) {
  const uint64_t ticks = (uint64_t{stamp.dwHighDateTime} << 32) | stamp.dwLowDateTime;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const uint64_t now = (uint64_t{now_time.dwHighDateTime} << 32) | now_time.dwLowDateTime;
  constexpr uint64_t kSecond = 10'000'000;
  return ticks % kSecond == 0 && now < ticks + 2 * kSecond;
}

bool FolderStamp(const std::wstring& folder, FILETIME& stamp, DWORD* error) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) {
    *error = GetLastError();
    return false;
  }
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  stamp = data.ftLastWriteTime;
  return true;
}

}  // namespace

std::wstring JoinHost(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

DirCache::Entry* DirCache::Fresh(const std::wstring& folder, DWORD* error) {
  *error = 0;
  FILETIME stamp;
  if (!FolderStamp(folder, stamp, error)) {
    folders_.erase(folder);
    return nullptr;
  }
  auto it = folders_.find(folder);
  if (it != folders_.end() && CompareFileTime(&it->second.stamp, &stamp) == 0) {
    if (it->second.racy) it->second.racy = Racy(stamp);
    return &it->second;
  }
  Entry entry;
  entry.stamp = stamp;
  entry.racy = Racy(stamp);
  WIN32_FIND_DATAW found;
  const std::wstring pattern = JoinHost(folder, L"*");
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_NO_MORE_FILES) {
      *error = err;
      return nullptr;
    }
  } else {
    std::string bytes;
    std::string form;
    do {
      if (FormOf(found.cFileName, bytes, form)) {
        entry.listing.Collect(form, HostName{bytes, found.cFileName});
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    entry.listing.Finish();
  }
  ++reads_;
  Entry& kept = folders_[folder];
  kept = std::move(entry);
  return &kept;
}

const DirCache::Listing* DirCache::Get(const std::wstring& folder, DWORD* error) {
  Entry* entry = Fresh(folder, error);
  return entry ? &entry->listing.sorted() : nullptr;
}

std::wstring DirCache::Lookup(const std::wstring& folder, const std::string& form, DWORD* error) {
  Entry* entry = Fresh(folder, error);
  if (!entry) return {};
  if (const Names::Hosts names = entry->listing.Find(form)) {
    return Chosen(form, names).wide;
  }
  if (!entry->racy) return {};
  // Not in the listing, which may have missed a change: asked of the folder by the name itself,
  // whose long name must have this very form (an 8.3 alias of another name does not count).
  WIN32_FIND_DATAW found;
  const std::wstring path = JoinHost(folder, WideFrom437(form));
  HANDLE find =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return {};
  FindClose(find);
  std::string bytes;
  std::string found_form;
  if (!FormOf(found.cFileName, bytes, found_form) || found_form != form) return {};
  Insert(entry->listing, found.cFileName);
  return Chosen(form, entry->listing.Find(form)).wide;
}

void DirCache::Added(const std::wstring& folder, const std::wstring& name) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  Insert(it->second.listing, name);
  // The folder's new time is this change: the listing stays current.
  DWORD error = 0;
  FolderStamp(folder, it->second.stamp, &error);
  it->second.racy = Racy(it->second.stamp);
}

void DirCache::Removed(const std::wstring& folder, const std::wstring& name) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  std::string bytes;
  std::string form;
  if (FormOf(name, bytes, form)) it->second.listing.Remove(form, bytes);
  DWORD error = 0;
  FolderStamp(folder, it->second.stamp, &error);
  it->second.racy = Racy(it->second.stamp);
}

}  // namespace dos::win
