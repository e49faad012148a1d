// The file primitives of Windows under the machine written once: ordinary
// files only, opened sharing reads and deletes but never writes (so a file
// another process writes is refused), renames that never replace, and
// deletes that take nothing another process holds open.
#include "dos/win/win_dos.h"

#include <algorithm>

#include "dos/cp437_text.h"
#include "dos/drive_dos_calls.h"
#include "dos/win/win_dos_impl.h"
#include "dos/win/win_errors.h"

namespace dos {
template class DriveDos<win::WinDos, win::WinTypes>;
}  // namespace dos

namespace dos::win {
namespace {

// Opens an existing host file for the machine's own reading or writing.
HANDLE OpenHost(const std::wstring& path, DWORD access, DWORD creation = OPEN_EXISTING) {
  // The reparse flag opens a link itself instead of its target, which lets OrdinaryFile refuse it
  // afterwards.
  return CreateFileW(path.c_str(), access, kShareReaders, nullptr, creation,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether the handle is on an ordinary file (not a device, pipe or folder).
bool OrdinaryFile(HANDLE h) {
  // Asked first because the file information call below is meant for disk files.
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool SizeOfHandle(HANDLE h, uint64_t& size) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(h, &s)) return false;
  size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

// Carries a file offset to ReadFile and WriteFile. On a handle opened without the overlapped flag
// the call still waits for its end but starts at this offset, so the DOS file pointer can live in
// WinFile::position. Offset 0x100000010 splits into 0x10 and a high part of 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// The standard handle behind DOS handles 0 to 2.
HANDLE StdHandle(Handle handle) {
  // Whatever is neither input nor output falls to the error stream, so callers must rule out
  // handles above 2 first.
  return GetStdHandle(handle == kStdIn    ? STD_INPUT_HANDLE
                      : handle == kStdOut ? STD_OUTPUT_HANDLE
                                          : STD_ERROR_HANDLE);
}

// The volume's serial number and the file's index tell which file a handle is on, whatever name it
// was opened by.
bool IndexOf(HANDLE h, std::pair<uint64_t, uint64_t>& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace

bool IdentityOfHandle(HANDLE h, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  identity.modified_ns = NanosOf(TicksOfFileTime(info.ftLastWriteTime));
  FILE_BASIC_INFO basic;
  identity.changed_ns = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
                            ? NanosOf(basic.ChangeTime.QuadPart)
                            : 0;
  return true;
}

namespace {

// A folder's volume and file index, opened without taking anything from
// anyone.
bool FolderIdentity(const std::wstring& folder, std::pair<uint64_t, uint64_t>& id) {
  HANDLE h = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = IndexOf(h, id);
  CloseHandle(h);
  return ok;
}

DriveEntry EntryOfAttributes(DWORD attributes, uint64_t size, Ticks written) {
  DriveEntry entry;
  entry.kind = (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
                   ? DriveEntry::kOther
               : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? DriveEntry::kDirectory
                                                         : DriveEntry::kFile;
  entry.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  entry.size = size;
  entry.modified_ns = NanosOf(written);
  return entry;
}

}  // namespace

WinDos::WinDos(WinConfig c) : config(std::move(c)), paths(config.drives, config.working_directory) {
  FILETIME created, exited, kernel, user;
  uint64_t start = 0;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    start = static_cast<uint64_t>(TicksOfFileTime(created));
  }
  run = std::to_string(GetCurrentProcessId()) + "." + std::to_string(start);
}

WinDos::~WinDos() {
  End();
  records.End();
  held.LetGo([](const auto&) {}, CloseHandle);
  // The lines for the host's error stream, now that the screen is given
  // back: on a console as its characters, else as UTF-8.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  for (const std::string& line : told) {
    const std::wstring wide = WideFrom437(line) + L"\r\n";
    DWORD n = 0;
    if (WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr)) continue;
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr);
  }
}

// ---- The record of a failure ----

const CodeTexts WinDos::kCodeTexts{
    "The system cannot find the file specified", "The system cannot find the path specified",
    "Too many open files",
    "Access is denied (a folder, a link, a read-only file, or the name taken)",
    "The handle is invalid"};

Status WinDos::FailWin32(DWORD error) { return FailMapped(MapWin32(error), ReasonOfWin32(error)); }

std::string WinDos::HostPathOf(const WinFile& file) const {
  return Cp437Lossy(JoinHost(file.folder, file.name));
}

uint64_t WinDos::FolderToken(const std::wstring& folder) {
  auto it = folder_tokens.find(folder);
  if (it != folder_tokens.end()) return it->second;
  const uint64_t token = folder_tokens.size() + 1;
  folder_tokens.emplace(folder, token);
  return token;
}

// ---- Drives and folders ----

std::string WinDos::NoDriveReason(char letter) const {
  return std::string("Windows has no such drive, and no folder is mapped to it (TARNWICK_DRIVE_") +
         letter + "=C:\\folder maps one)";
}

bool WinDos::DiskSpace(char letter, uint64_t& available, uint64_t& total) {
  const std::wstring folder = *paths.DriveFolder(letter);
  ULARGE_INTEGER free_bytes;
  ULARGE_INTEGER all_bytes;
  // A drive with no medium in it does not ask the user to insert one.
  const UINT was = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok = GetDiskFreeSpaceExW(folder.c_str(), &free_bytes, &all_bytes, nullptr);
  const DWORD error = GetLastError();
  SetErrorMode(was);
  if (!ok) {
    DriveFailed(letter, Cp437Lossy(folder), ReasonOfWin32(error));
    return false;
  }
  available = free_bytes.QuadPart;
  total = all_bytes.QuadPart;
  return true;
}

DriveEntry::Kind WinDos::KindOf(const Place& place) const {
  return place.is_directory() ? DriveEntry::kDirectory
         : place.is_link()    ? DriveEntry::kOther
                              : DriveEntry::kFile;
}

// ---- Made files ----

Status WinDos::PrepareFolder(Place& place) {
  SweepLeftovers(place.folder);
  return Status::Ok();
}

Status WinDos::CutBody(NewFile& file) {
  FILE_END_OF_FILE_INFO end{};
  if (!SetFileInformationByHandle(BodyHandle(file), FileEndOfFileInfo, &end, sizeof end)) {
    return FailLast();
  }
  return Status::Ok();
}

uint64_t WinDos::BodySize(const NewFile& file) const {
  uint64_t size = 0;
  SizeOfHandle(BodyHandle(file), size);
  return size;
}

bool WinDos::BodyEntry(const NewFile& file, DriveEntry& entry) const {
  entry.read_only = (file.attribute & kAttrReadOnly) != 0;
  entry.modified_ns = file.bodiless_ns();
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(BodyHandle(file), FileBasicInfo, &basic, sizeof basic)) {
    entry.modified_ns = NanosOf(basic.LastWriteTime.QuadPart);
  }
  SizeOfHandle(BodyHandle(file), entry.size);
  return true;
}

// ---- Existing files ----

Status WinDos::CutExisting(Place& place, WinFile& file, bool& gone) {
  gone = false;
  HANDLE h = OpenHost(place.host_path(), GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return FailLast();
  if (!OrdinaryFile(h)) {
    CloseHandle(h);
    return Fail(kAccessDenied);
  }
  file.h = h;
  file.writable = true;
  return Status::Ok();
}

Status WinDos::OpenExisting(Place& place, uint8_t access, WinFile& file) {
  if (place.is_directory()) return Fail(kAccessDenied);
  // A file opened to read and write is opened for reading only until its
  // first write, so that a source the program only reads is never held
  // for writing. Others may read the file meanwhile but not write it: a
  // file another process still writes cannot be opened at all (a sharing
  // violation).
  const DWORD rights = access == kWrite ? GENERIC_WRITE : GENERIC_READ;
  HANDLE h =
      CreateFileW(place.host_path().c_str(), rights, kShareReaders, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | (access == kRead ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                  nullptr);
  if (h == INVALID_HANDLE_VALUE) return FailLast();
  if (!OrdinaryFile(h)) {
    CloseHandle(h);
    return Fail(kAccessDenied);
  }
  file.h = h;
  file.writable = access == kWrite;
  return Status::Ok();
}

Status WinDos::CloseFile(WinFile& file) {
  if (file.h != INVALID_HANDLE_VALUE && !CloseHandle(file.h)) {
    const DWORD error = GetLastError();
    return CloseFailed(MapWin32(error), ReasonOfWin32(error));
  }
  return Status::Ok();
}

void WinDos::CloseQuietly(WinFile& file) {
  if (file.h != INVALID_HANDLE_VALUE) CloseHandle(file.h);
}

Status WinDos::StdRead(Handle handle, char* bytes, size_t count, size_t& done) {
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF));
  if (!ReadFile(StdHandle(handle), bytes, want, &n, nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone is at its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status::Ok();
    return FailWin32(error);
  }
  done = n;
  return Status::Ok();
}

Status WinDos::StdWrite(Handle handle, const char* bytes, size_t count, size_t& done) {
  HANDLE out = StdHandle(handle);
  while (done < count) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!WriteFile(out, bytes + done, want, &n, nullptr)) {
      return StdWriteFailed(MapWin32(GetLastError()), done);
    }
    if (n == 0) break;
    done += n;
  }
  return Status::Ok();
}

Status WinDos::StdInfo(Handle handle, uint16_t& info) {
  HANDLE h = StdHandle(handle);
  const DWORD type =
      (h == nullptr || h == INVALID_HANDLE_VALUE) ? FILE_TYPE_UNKNOWN : GetFileType(h);
  if (type == FILE_TYPE_DISK) {
    info = static_cast<uint16_t>((paths.current_drive() - 'A') & 0x3F);
    return Status::Ok();
  }
  info = kDevIsDevice;
  if (type == FILE_TYPE_CHAR) {
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
      if (handle == kStdIn) info |= kDevConsoleIn;
    } else {
      info |= kDevNull;  // a character device that is no console: NUL
    }
  }
  return Status::Ok();
}

Status WinDos::ReadCheck(WinFile&) {
  // The sharing modes keep writers out while the file is open.
  return Status::Ok();
}

Status WinDos::ReadAt(WinFile& file, uint64_t offset, char* bytes, size_t count, size_t& done,
                      bool whole) {
  HANDLE h = Os(file);
  // A disk read stops only at the end.
  while (done < count) {
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!ReadFile(h, bytes + done, want, &n, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || done) break;
      return FailWin32(error);
    }
    if (n == 0) break;
    done += n;
    if (!whole) break;
  }
  return Status::Ok();
}

// A file opened to read and write is opened again for writing at its first
// write (its reading handle shares no writing, so it goes first), and the
// name must still stand for the file the handle read.
Status WinDos::ReopenToWrite(WinFile& file) {
  std::pair<uint64_t, uint64_t> was;
  if (!IndexOf(file.h, was)) return FailLast();
  CloseHandle(file.h);
  file.h = CreateFileW(JoinHost(file.folder, file.name).c_str(), GENERIC_READ | GENERIC_WRITE,
                       kShareReaders, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return FailLast();
  std::pair<uint64_t, uint64_t> now;
  if (!IndexOf(file.h, now) || now != was || !OrdinaryFile(file.h)) {
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    return Fail(kAccessDenied);
  }
  file.writable = true;
  return Status::Ok();
}

bool WinDos::OwnWriter(uint64_t volume, uint64_t index) {
  for (const auto& [handle, file] : files) {
    std::pair<uint64_t, uint64_t> id;
    if (!file.made && file.writable && IndexOf(file.h, id) && id == std::make_pair(volume, index)) {
      return true;
    }
  }
  return false;
}

bool WinDos::RoomFor(WinFile& file, uint64_t) {
  // Twice a window free for this user: room for the window and what the
  // file system needs to hold it.
  ULARGE_INTEGER available;
  return GetDiskFreeSpaceExW(file.folder.c_str(), &available, nullptr, nullptr) &&
         available.QuadPart >= 2 * DiskCache::kBlock;
}

void WinDos::WrittenBehind(WinFile&, uint64_t, size_t) {}

Status WinDos::WriteAt(WinFile& file, uint64_t offset, const char* bytes, size_t count,
                       size_t& done) {
  HANDLE h = Os(file);
  while (done < count) {
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!WriteFile(h, bytes + done, want, &n, &at)) {
      const DWORD error = GetLastError();
      // A full medium: the write comes back short.
      if (MapWin32(error).short_write) break;
      return FailWin32(error);
    }
    if (n == 0) break;
    done += n;
  }
  return Status::Ok();
}

Status WinDos::CutAt(WinFile& file) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(file.position);
  if (!SetFileInformationByHandle(Os(file), FileEndOfFileInfo, &end, sizeof end)) {
    const DWORD error = GetLastError();
    if (MapWin32(error).short_write) return Status::Ok();
    return FailWin32(error);
  }
  return Status::Ok();
}

Status WinDos::SizeOf(WinFile& file, uint64_t& size) {
  if (!SizeOfHandle(Os(file), size)) return FailLast();
  return Status::Ok();
}

Status WinDos::TimeOf(WinFile& file, int64_t& ns) {
  FILETIME written;
  if (!GetFileTime(Os(file), nullptr, nullptr, &written)) return FailLast();
  ns = NanosOf(TicksOfFileTime(written));
  return Status::Ok();
}

Status WinDos::SetTime(WinFile& file, int64_t ns) {
  const FILETIME written = FileTimeOf(TicksOf(ns));
  if (!SetFileTime(Os(file), nullptr, nullptr, &written)) return FailLast();
  return Status::Ok();
}

Status WinDos::Flush(WinFile& file) {
  if (!FlushFileBuffers(Os(file))) {
    const DWORD error = GetLastError();
    // A handle open for reading only has nothing to flush.
    if (error != ERROR_ACCESS_DENIED) return FailWin32(error);
  }
  return Status::Ok();
}

Status WinDos::IdentityOf(WinFile& file, FileIdentity& identity) {
  if (!IdentityOfHandle(Os(file), identity)) return FailLast();
  return Status::Ok();
}

// ---- Names ----

Status WinDos::RemoveFile(Place& place, bool) {
  // Opened with no sharing at all: a file that another process holds open
  // (to read or to write) is not deleted. A link goes as itself.
  HANDLE h = CreateFileW(place.host_path().c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return FailLast();
  std::pair<uint64_t, uint64_t> id;
  const bool known = IndexOf(h, id);
  FILE_DISPOSITION_INFO gone{TRUE};
  const BOOL removed = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!removed) return FailWin32(error);
  paths.cache().Removed(place.folder, place.host_name);
  if (known) records.FileDeleted(id.first, id.second, place.folder);
  return Status::Ok();
}

Status WinDos::MoveFile(Place& from, Place& to) {
  // A file another process writes is not yet a mail: the handle that asks
  // (sharing reads and deletes only) keeps any writer out until the move is
  // done.
  HANDLE check = INVALID_HANDLE_VALUE;
  if (!from.is_directory() && !from.is_link()) {
    check = CreateFileW(from.host_path().c_str(), GENERIC_READ, kShareReaders, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (check == INVALID_HANDLE_VALUE) return FailLast();
  }
  const std::wstring target = JoinHost(to.folder, WideFrom437(to.form));
  const BOOL moved = MoveFileExW(from.host_path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  const DWORD error = GetLastError();
  if (check != INVALID_HANDLE_VALUE) CloseHandle(check);
  if (!moved) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Fail(kAccessDenied);
    return FailWin32(error);
  }
  paths.cache().Removed(from.folder, from.host_name);
  paths.cache().Added(to.folder, WideFrom437(to.form));
  return Status::Ok();
}

const DirCache::Listing* WinDos::ListingOf(const std::wstring& folder, const Place*) {
  DWORD error = 0;
  return paths.cache().Get(folder, &error);
}

bool WinDos::EntryOf(const std::wstring& folder, const std::string& form,
                     const DirCache::Listing::mapped_type& names, const Place*, DriveEntry& entry) {
  const std::wstring path = JoinHost(folder, DirCache::Chosen(form, names).wide);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  entry = EntryOfAttributes(data.dwFileAttributes,
                            (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                            TicksOfFileTime(data.ftLastWriteTime));
  return true;
}

// ---- The checks of a delivery ----

Status WinDos::SameFile(const std::string&, Place& place, const FileIdentity& identity,
                        bool& same) {
  // The identity through a handle that takes nothing from anyone; then an
  // open as the machine reads a source: a writer that has the file open now
  // (and is not the machine itself) is a sharing violation.
  HANDLE h = CreateFileW(place.host_path().c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Status::Ok();
    return FailWin32(error);
  }
  FileIdentity now;
  const bool known = IdentityOfHandle(h, now);
  CloseHandle(h);
  HANDLE reader = OpenHost(place.host_path(), GENERIC_READ);
  if (reader != INVALID_HANDLE_VALUE) {
    CloseHandle(reader);
  } else if (GetLastError() == ERROR_SHARING_VIOLATION && known &&
             !OwnWriter(now.device, now.inode)) {
    return SharingViolation();
  }
  same = known && now == identity;
  return Status::Ok();
}

std::string WinDos::WhyUndeletable(const Place& place) {
  if (place.is_link() || !place.read_only()) return {};
  return "the file is read-only";
}

Status WinDos::SameFolders(const std::wstring& a, const std::wstring& b, bool& same) {
  std::pair<uint64_t, uint64_t> one;
  std::pair<uint64_t, uint64_t> two;
  if (!FolderIdentity(a, one) || !FolderIdentity(b, two)) return Fail(kPathNotFound);
  same = one == two || SameHostText(a, b);
  return Status::Ok();
}

Status WinDos::Hold(const std::wstring& folder) {
  std::pair<uint64_t, uint64_t> id;
  if (!FolderIdentity(folder, id)) return Fail(kPathNotFound);
  if (held.Has(id)) return Status::Ok();
  // The hold is a named object of the whole machine, one per folder (its
  // volume and file index), which lives as long as a process has it open:
  // a second run finds it there, and a run that dies lets it go with it.
  const std::wstring name =
      L"Global\\tarnwick-" + std::to_wstring(id.first) + L"-" + std::to_wstring(id.second);
  HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (h != nullptr && error == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return Fail(kAccessDenied, kExtLockViolation);
  }
  // Made by a run of another user, whose object this one may not open.
  if (h == nullptr && error == ERROR_ACCESS_DENIED) return Fail(kAccessDenied, kExtLockViolation);
  if (h == nullptr) return Status::Ok();  // no holds here: the run goes on as without them
  held.Add(id, {h, std::nullopt, folder});
  // What runs that are gone left in the folder goes now, while it is held.
  SweepLeftovers(folder);
  return Status::Ok();
}

}  // namespace dos::win
