// The Windows primitives of the pending records and of the sweep of what gone
// runs left (drive_pending.h, drive_sweep.h). A record is written in its file
// and flushed: a host path holds ':' and '\', which no Windows name may. The
// run that makes a record or a body keeps it open sharing no writing, so an
// open for writing fails while it lives; a run is judged gone by its pid and
// the start of its process.
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437_text.h"
#include "dos/hidden_name.h"
#include "dos/win/win_dos.h"
#include "dos/win/win_dos_impl.h"

namespace dos::win {
namespace {

std::string Utf8Of(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

std::wstring WideOfUtf8(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// A look at a name that takes nothing from anyone and follows no link:
// the error, or 0.
DWORD Look(const std::wstring& path, FileIdentity& identity, uint64_t* links = nullptr) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION info;
  // The count of names only where it is asked for: the identity has the
  // rest of the same answer.
  const bool known =
      IdentityOfHandle(h, identity) && (!links || GetFileInformationByHandle(h, &info));
  const DWORD error = known ? 0 : GetLastError();
  CloseHandle(h);
  if (known && links) *links = info.nNumberOfLinks;
  return error;
}

HANDLE Of(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

std::string WinDos::RecordPathOf(const WinFile& source) const {
  return Utf8Of(JoinHost(source.folder, source.name));
}

int WinDos::BodyOf(const NewFile& file, std::wstring& folder, uint64_t& number,
                   PendingRecord& record) {
  const Body& body = bodies[file.body];
  folder = body.folder;
  number = body.number;
  record.body = body.hidden;
  FileIdentity copy;
  if (!IdentityOfHandle(BodyHandle(file), copy)) return static_cast<int>(GetLastError());
  record.copy_device = copy.device;
  record.copy_inode = copy.inode;
  return 0;
}

int WinDos::MakeRecordFile(const std::wstring& folder, const std::string& name, intptr_t& file) {
  HANDLE h = CreateFileW(JoinHost(folder, WideFrom437(name)).c_str(),
                         GENERIC_READ | GENERIC_WRITE | DELETE, kShareReaders, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  file = reinterpret_cast<intptr_t>(h);
  return 0;
}

int WinDos::WriteRecordFile(intptr_t file, const std::string& text) {
  DWORD n = 0;
  if (!WriteFile(Of(file), text.data(), static_cast<DWORD>(text.size()), &n, nullptr)) {
    return static_cast<int>(GetLastError());
  }
  if (n != text.size()) return ERROR_DISK_FULL;
  return FlushFileBuffers(Of(file)) ? 0 : static_cast<int>(GetLastError());
}

bool WinDos::ReadRecordFile(intptr_t file, std::string& text) {
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(Of(file), buffer, sizeof buffer, &n, nullptr)) return false;
    if (n == 0) return true;
    text.append(buffer, n);
    if (text.size() > 65536) return false;
  }
}

intptr_t WinDos::OpenLeft(const std::wstring& folder, const std::string& name) {
  // For writing: one its maker still holds shares no writing and fails here.
  HANDLE h = CreateFileW(JoinHost(folder, WideFrom437(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

void WinDos::CloseRecord(intptr_t file) { CloseHandle(Of(file)); }

void WinDos::RemoveName(const std::wstring& folder, const std::string& name) {
  const std::wstring path = JoinHost(folder, WideFrom437(name));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

int WinDos::StatName(const std::wstring& folder, const std::string& name, HostStat& st) {
  return static_cast<int>(Look(JoinHost(folder, WideFrom437(name)), st.identity, &st.links));
}

bool WinDos::StatPath(const std::string& path, FileIdentity& identity) {
  return Look(WideOfUtf8(path), identity) == 0;
}

bool WinDos::PlaceIdentity(const Place& place, FileIdentity& identity) const {
  return Look(place.host_path(), identity) == 0;
}

std::vector<std::string> WinDos::ListLeft(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = JoinHost(folder, WideFrom437(kHiddenPrefix) + L"*");
  HANDLE find =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(Cp437Lossy(found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

bool WinDos::RunAlive(std::string_view pid, std::string_view start) {
  // Gone when no process has that id, or one that started at another time.
  // A run whose state cannot be read is taken to be alive.
  if (pid.size() > 10) return true;
  uint64_t id = 0;
  for (const char c : pid) {
    if (c < '0' || c > '9') return true;
    id = id * 10 + static_cast<uint64_t>(c - '0');
  }
  if (id > 0xFFFFFFFFu) return true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  FILETIME created, exited, kernel, user;
  bool alive = true;
  if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    const uint64_t ticks = (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    alive = std::to_string(ticks) == start;
  }
  CloseHandle(process);
  return alive;
}

}  // namespace dos::win
