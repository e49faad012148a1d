// The host's words and paths for the record of a failure, and the names of
// a folder that the program never sees.
#include <algorithm>

#include "dos/cp437_text.h"
#include "dos/dos_name.h"
#include "dos/win/win_dos.h"

namespace dos::win {

std::string WinDos::HostPathFor(const std::string& dos_path) {
  Place place;
  if (paths.ResolveFolderOf(dos_path, place) == 0) {
    paths.LookUp(place);
    if (place.form.empty()) return Cp437Lossy(place.folder);
    return Cp437Lossy(place.host_path());
  }
  // A folder of the path is not there: the drive's folder and the rest as
  // written.
  const UnresolvedPath path = SplitUnresolved(dos_path, paths.current_drive());
  const std::optional<std::wstring> folder = paths.DriveFolder(path.drive);
  if (!folder) return {};
  return path.rest.empty() ? Cp437Lossy(*folder)
                           : Cp437Lossy(JoinHost(*folder, WideFrom437(path.rest)));
}

std::string WinDos::ReasonOfWin32(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = n && text ? Cp437Lossy(std::wstring(text, n)) : std::string();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "Windows error " + std::to_string(error) : reason;
}

std::vector<std::string> WinDos::names_without_form(const std::string& dir) {
  std::wstring folder;
  char drive = 0;
  if (paths.ResolveFolder(dir, folder, drive) != 0) return {};
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(JoinHost(folder, L"*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return {};
  std::vector<std::string> names;
  do {
    const std::wstring name = found.cFileName;
    std::string bytes;
    std::string form;
    if (name.empty() || name[0] == L'.') continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (Cp437FromWide(name, bytes) && HostNameForm(bytes, form)) continue;
    names.push_back(Cp437Lossy(JoinHost(folder, name)));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos::win
