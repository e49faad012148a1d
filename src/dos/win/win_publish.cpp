// Files the machine makes are born invisible and published whole: a body
// under a hidden name that has no DOS form (and the hidden attribute), given
// its name by a move that never replaces and is written through before it
// returns. A hidden name tells which run made it; a later run removes those
// of runs that are gone (drive_sweep.h).
#include <string>

#include "dos/cp437_text.h"
#include "dos/hidden_name.h"
#include "dos/win/win_dos.h"
#include "dos/win/win_dos_impl.h"

namespace dos::win {

Status WinDos::NewBody(NewFile& file, Body& body, intptr_t& token) {
  for (const auto& [folder, folder_token] : folder_tokens) {
    if (folder_token == file.folder) body.folder = folder;
  }
  body.number = ++hidden_count;
  body.hidden = HiddenName(run, body.number);
  // Shared for reading and for the move that publishes it, never for
  // writing.
  HANDLE h = CreateFileW(JoinHost(body.folder, WideFrom437(body.hidden)).c_str(),
                         GENERIC_READ | GENERIC_WRITE | DELETE, kShareReaders, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder that takes no new file refuses the create, as DOS would.
    return FailWin32(error == ERROR_DISK_FULL ? ERROR_CANNOT_MAKE : error);
  }
  token = reinterpret_cast<intptr_t>(h);
  return Status::Ok();
}

Status WinDos::SetBodyTime(intptr_t body, int64_t ns) {
  const uint64_t ticks = static_cast<uint64_t>(TicksOf(ns));
  FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  if (!SetFileTime(reinterpret_cast<HANDLE>(body), nullptr, nullptr, &written)) return FailLast();
  return Status::Ok();
}

Status WinDos::NameBody(NewFile& file, Body& body, const std::wstring& folder) {
  HANDLE h = BodyHandle(file);
  const std::wstring name = WideFrom437(file.name);
  const std::wstring from = JoinHost(body.folder, WideFrom437(body.hidden));
  const std::wstring to = JoinHost(folder, name);
  // Never onto a name that stands: without MOVEFILE_REPLACE_EXISTING the
  // move fails when the name is taken, whatever its case.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return Fail(kAccessDenied, kExtFileExists);
    }
    return FailWin32(error);
  }
  // Visible now: the hidden attribute goes, read-only comes where it was
  // asked for. The time set stays as it was.
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    basic.FileAttributes =
        (file.attribute & kAttrReadOnly) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    if (!file.time_set) basic.LastWriteTime.QuadPart = 0;
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  paths.cache().Added(folder, name);
  return Status::Ok();
}

void WinDos::RemoveBody(intptr_t token, const Body& body) {
  HANDLE h = reinterpret_cast<HANDLE>(token);
  if (!body.hidden.empty()) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(h);
}

}  // namespace dos::win
