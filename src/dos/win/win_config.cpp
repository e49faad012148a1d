// The machine's settings taken from the running process.
#include <windows.h>

#include "dos/cp437_text.h"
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
  static constexpr wchar_t kPrefix[] = L"TARNWICK_DRIVE_";
  constexpr size_t kLen = sizeof kPrefix / sizeof kPrefix[0] - 1;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
      const std::wstring s(e);
      // The entries of the drives' own current directories ("=C:=C:\x")
      // are Windows's, not the program's.
      if (s[0] != L'=') c.environment.push_back(Cp437Lossy(s));
      if (s.size() > kLen + 2 && s.compare(0, kLen, kPrefix) == 0 && s[kLen + 1] == L'=') {
        wchar_t letter = s[kLen];
        if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
        const std::wstring folder = s.substr(kLen + 2);
        if (letter >= L'A' && letter <= L'Z' && !folder.empty()) {
          c.drives[static_cast<char>(letter)] = folder;
        }
      }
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
