// The machine's settings taken from the running process.
#include <windows.h>

#include "dos/cp437_text.h"
#include "dos/mapped_drives.h"
#include "dos/win/win_dos.h"

namespace dos::win {

std::wstring TailOfCommandLine(const std::wstring& line) {
  // The program's name ends at the closing quotation mark when it begins
  // with one, else at the first blank or tab; the tail is everything after
  // it, as it stands.
  size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    const size_t close = line.find(L'"', 1);
    i = close == std::wstring::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  }
  return line.substr(i);
}

WinConfig WinConfig::FromProcess() {
  WinConfig c;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
      const std::wstring s(e);
      // The entries of the drives' own current directories ("=C:=C:\x")
      // are Windows's, not the program's.
      if (s[0] != L'=') c.environment.push_back(Cp437Lossy(s));
      char letter = 0;
      std::wstring folder;
      if (DriveVariable<wchar_t>(s, true, letter, folder)) c.drives[letter] = folder;
    }
    FreeEnvironmentStringsW(block);
  }
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size > 0) {
    std::wstring cwd(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, cwd.data());
    if (n > 0 && n < size) c.working_directory.assign(cwd.data(), n);
  }
  c.command_tail = Cp437Lossy(TailOfCommandLine(GetCommandLineW()));
  return c;
}

}  // namespace dos::win
