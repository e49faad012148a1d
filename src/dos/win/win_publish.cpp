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

Status WinDos::MakeBody(NewFile& file) {
  if (file.body != -1) return Status::Ok();
  Body body;
  for (const auto& [folder, token] : folder_tokens) {
    if (token == file.folder) body.folder = folder;
  }
  body.number = ++hidden_count;
  body.hidden = WideFrom437(HiddenName(run, body.number));
  // Shared for reading and for the move that publishes it, never for
  // writing.
  HANDLE h =
      CreateFileW(JoinHost(body.folder, body.hidden).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                  kShareReaders, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder that takes no new file refuses the create, as DOS would.
    return FailWin32(error == ERROR_DISK_FULL ? ERROR_CANNOT_MAKE : error);
  }
  if (file.time_set) {
    const uint64_t ticks = static_cast<uint64_t>(TicksOf(file.time_ns));
    FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(h, nullptr, nullptr, &written);
  }
  body.h = h;
  bodies[h] = body;
  file.body = reinterpret_cast<intptr_t>(h);
  return Status::Ok();
}

Status WinDos::PublishBody(NewFile& file) {
  HANDLE h = BodyHandle(file);
  Body& body = bodies[h];
  const std::wstring name = WideFrom437(file.name);
  const std::wstring from = JoinHost(body.folder, body.hidden);
  const std::wstring to = JoinHost(body.folder, name);
  // Never onto a name that stands: without MOVEFILE_REPLACE_EXISTING the
  // move fails when the name is taken, whatever its case.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return Fail(kAccessDenied, kExtFileExists);
    }
    return FailWin32(error);
  }
  body.hidden.clear();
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
  paths.cache().Added(body.folder, name);
  return Status::Ok();
}

void WinDos::DropBody(NewFile& file) {
  auto it = bodies.find(BodyHandle(file));
  if (it == bodies.end()) return;
  if (!file.published && !it->second.hidden.empty()) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(it->first, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(it->first);
  bodies.erase(it);
}

}  // namespace dos::win
