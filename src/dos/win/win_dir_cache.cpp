#include "dos/win/win_dir_cache.h"

#include <utility>

#include "dos/cp437_text.h"
#include "dos/dos_name.h"

namespace dos::win {
namespace {

uint64_t Ticks(const FILETIME& time) {
  return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

DWORD LastError() {
  const DWORD err = GetLastError();
  return err ? err : ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::wstring JoinHost(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

bool WinFolders::FormOf(const std::wstring& wide, std::string& form, HostName& name) {
  if (!Cp437FromWide(wide, name.bytes) || !HostNameForm(name.bytes, form)) return false;
  name.wide = wide;
  return true;
}

DWORD WinFolders::ReadStamp(const std::wstring& folder, FILETIME& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) return LastError();
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
  stamp = data.ftLastWriteTime;
  return 0;
}

WinFolders::Time WinFolders::Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Ticks(now);
}

// Whether a change could hide within the tick of the stamp: a stamp in
// whole seconds (a file system that keeps no finer time) from the last two
// seconds.
bool WinFolders::Racy(const FILETIME& stamp, Time read_at) {
  constexpr uint64_t kSecond = 10'000'000;
  const uint64_t ticks = Ticks(stamp);
  return ticks % kSecond == 0 && read_at < ticks + 2 * kSecond;
}

DWORD WinFolders::ReadNames(const std::wstring& folder, FormIndex<HostName>& listing) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = JoinHost(folder, L"*");
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // A folder without a single name is an empty listing.
    const DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES ? 0 : LastError();
  }
  HostName name;
  std::string form;
  do {
    if (Cp437FromWide(found.cFileName, name.bytes) && HostNameForm(name.bytes, form)) {
      name.wide = found.cFileName;
      // Moved in: the next name's conversion fills both texts afresh.
      listing.Collect(form, std::move(name));
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return 0;
}

DWORD WinFolders::Look(const std::wstring& folder, const HostName& name,
                       WIN32_FILE_ATTRIBUTE_DATA* entry) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(JoinHost(folder, name.wide).c_str(), GetFileExInfoStandard, &data)) {
    return LastError();
  }
  if (entry) *entry = data;
  return 0;
}

}  // namespace dos::win
