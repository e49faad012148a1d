// Load and execute: COMMAND.COM, and CMD.EXE (which COMSPEC names on
// Windows, and whose DIR lists folders too and orders equal dates otherwise),
// are the machine's own interpreter, which runs the directory listing; any
// other program is a Windows process, given "/C" and the command text.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dos/ascii.h"
#include "dos/cp437_text.h"
#include "dos/dir_runner.h"
#include "dos/dos_wildcard.h"
#include "dos/drive_folders.h"
#include "dos/mail_listing.h"
#include "dos/win/win_dos.h"
#include "dos/win/win_dos_impl.h"

namespace dos::win {
namespace {

bool IsBuiltIn(const std::string& program) {
  const size_t cut = program.find_last_of("\\/:");
  const std::string name = AsciiUpper(cut == std::string::npos ? program : program.substr(cut + 1));
  return name == "COMMAND.COM" || name == "CMD.EXE" || name == "CMD";
}

}  // namespace

bool WinDos::IsInterpreter(const std::string& program) const { return IsBuiltIn(program); }

Status WinDos::Runnable(Place& place) {
  if (place.is_directory()) return Fail(kAccessDenied);
  return Status::Ok();
}

Status WinDos::RunProgram(Place& place, const std::string& tail) {
  const std::wstring host_path = place.host_path();
  std::string rest = tail;
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  // The program's own name quoted, then the tail ("/C" and the command
  // text) as it stands.
  std::wstring line = L"\"" + host_path + L"\"";
  if (!rest.empty()) line += (rest.front() == ' ' ? L"" : L" ") + WideFrom437(rest);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::wstring directory = config.working_directory;
  if (!CreateProcessW(host_path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Fail(kFileNotFound);
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) return Fail(kOutOfMemory);
    return Fail(kAccessDenied);
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return Status::Ok();
}

void WinDos::ListingFailed(const std::string& directory) {
  listing_failed = Cause{"list", directory, HostPathFor(directory),
                         {},     {},        "The system cannot find the path specified"};
}

bool WinDos::ListFiles(const std::string& directory, const std::wstring& folder,
                       const std::string& pattern, const std::set<std::string>& own_names,
                       std::vector<ListedFile>& listed) {
  DWORD error = 0;
  const DirCache::Listing* listing = paths.cache().Get(folder, &error);
  if (!listing) {
    listing_failed = Cause{"list", directory, Cp437Lossy(folder), {}, {}, ReasonOfWin32(error)};
    return false;
  }
  // The kind and time of every entry, fresh, from one reading of the
  // folder.
  struct Entry {
    DWORD attributes;
    Ticks written;
  };
  std::map<std::wstring, Entry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(JoinHost(folder, L"*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      entries[data.cFileName] = {data.dwFileAttributes,
                                 static_cast<Ticks>(
                                     (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                     data.ftLastWriteTime.dwLowDateTime)};
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // A file another process holds open for writing is not yet a mail, and
  // the open that asks, which shares no writing, fails on it.
  const auto see = [&](const std::string& form, const DirCache::Names::Hosts& names) {
    SeenFile seen;
    const std::wstring name = DirCache::Chosen(form, names).wide;
    auto entry = entries.find(name);
    // Ordinary files only (no folders, links or devices).
    if (entry == entries.end() ||
        (entry->second.attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
      return seen;
    }
    HANDLE h = CreateFileW(JoinHost(folder, name).c_str(), GENERIC_READ, kShareReaders, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return seen;
    CloseHandle(h);
    seen.state = SeenFile::kMail;
    seen.look.modified_ns = NanosOf(entry->second.written);
    return seen;
  };
  // Sharing shows every writer: nothing waits for a second look.
  const auto look_again = [](const std::string&, const DirCache::Names::Hosts&, Look&) {
    return false;
  };
  return ListMail(
      directory, *listing, pattern, own_names, 0, false, listed, told, see, look_again,
      [] { return int64_t{0}; }, [](int64_t) {});
}

DirFolders& WinDos::Folders() {
  if (!folders) folders = std::make_unique<DriveFolders<WinDos>>(*this);
  return *folders;
}

}  // namespace dos::win
