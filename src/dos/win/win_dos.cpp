// The DOS file services on Windows: DOS paths resolved through the DOS forms
// of host names, DOS semantics for writes, read-only files, renames that
// never replace, and files that another process writes left alone.
#include "dos/win/win_dos.h"

#include <algorithm>

#include "dos/dos_wildcard.h"
#include "dos/win/win_dos_impl.h"
#include "dos/win/win_text.h"

namespace dos::win {
namespace {

char DriveLetter(uint8_t drive, char current) {
  return drive == 0 ? current : static_cast<char>('A' + drive - 1);
}

// Opens an existing host file for the machine's own reading or writing.
HANDLE OpenHost(const std::wstring& path, DWORD access, DWORD creation = OPEN_EXISTING) {
  return CreateFileW(path.c_str(), access, kShareReaders, nullptr, creation,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether the handle is on an ordinary file (not a device, pipe or folder).
bool OrdinaryFile(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool SizeOf(HANDLE h, uint64_t& size) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(h, &s)) return false;
  size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

Ticks TicksOf(const FILETIME& ft) {
  return static_cast<Ticks>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

FILETIME FileTimeOf(Ticks ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

// A made file's time while it has no body: its creation, or a time set.
Ticks MadeTicks(const NewFile& file) {
  return win::TicksOf(file.time_set ? file.time_ns : file.created_ns);
}

// The standard handle behind DOS handles 0 to 2.
HANDLE StdHandle(Handle handle) {
  return GetStdHandle(handle == kStdIn    ? STD_INPUT_HANDLE
                      : handle == kStdOut ? STD_OUTPUT_HANDLE
                                          : STD_ERROR_HANDLE);
}

}  // namespace

WinDos::Impl::Impl(WinConfig c)
    : config(std::move(c)), paths(config.drives, config.working_directory) {
  FILETIME created, exited, kernel, user;
  uint64_t start = 0;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    start = static_cast<uint64_t>(TicksOf(created));
  }
  run = std::to_string(GetCurrentProcessId()) + "." + std::to_string(start);
}

Status WinDos::Impl::FailWin32(DWORD error) {
  const MappedError mapped = MapWin32(error);
  if (mapped.sharing) return SharingViolation();
  last_error = mapped.extended;
  Record(ReasonOfWin32(error));
  return mapped.status;
}

Handle WinDos::Impl::NextHandle() const {
  Handle next = 5;
  for (const auto& [handle, file] : files) {
    if (handle != next) break;
    ++next;
  }
  return next;
}

uint64_t WinDos::Impl::FolderToken(const std::wstring& folder) {
  auto it = folder_tokens.find(folder);
  if (it != folder_tokens.end()) return it->second;
  const uint64_t token = folder_tokens.size() + 1;
  folder_tokens.emplace(folder, token);
  return token;
}

WinDos::WinDos(WinConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

WinDos::~WinDos() {
  Impl& machine = *impl_;
  // The end of the process: what the machine made and still holds back is
  // published (an empty list file stands after a stop, as any other would).
  for (auto& [handle, file] : machine.files) {
    if (!file.made && file.h != INVALID_HANDLE_VALUE) CloseHandle(file.h);
  }
  machine.files.clear();
  machine.PublishAll();
  for (auto& [h, body] : machine.bodies) {
    if (!body.hidden.empty()) {
      FILE_DISPOSITION_INFO gone{TRUE};
      SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(h);
  }
  for (auto& [identity, h] : machine.held) CloseHandle(h);
  // The lines for the host's error stream, now that the screen is given
  // back: on a console as its characters, else as UTF-8.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  for (const std::string& line : machine.told) {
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

void WinDos::AttachConsole(CharDevice* console) { impl_->console = console; }
void WinDos::AttachPrinter(CharDevice* printer) { impl_->printer = printer; }
void WinDos::AttachPlainOutput(CharDevice* plain) { impl_->plain = plain; }

Version WinDos::version() { return {}; }

uint8_t WinDos::current_drive() { return static_cast<uint8_t>(impl_->paths.current_drive() - 'A'); }

FreeSpace WinDos::free_space(uint8_t drive) {
  Impl& machine = *impl_;
  const char letter = DriveLetter(drive, machine.paths.current_drive());
  if (drive > 26 || !machine.paths.HasDrive(letter)) return FreeSpace{};
  auto known = machine.space.find(letter);
  if (known != machine.space.end()) return known->second;
  ULARGE_INTEGER available;
  ULARGE_INTEGER total;
  // A drive with no medium in it does not ask the user to insert one.
  const UINT was = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok =
      GetDiskFreeSpaceExW(machine.paths.DriveFolder(letter)->c_str(), &available, &total, nullptr);
  SetErrorMode(was);
  if (!ok) return FreeSpace{};
  // Clusters of 32 KiB, counted up to what a 16-bit word holds.
  constexpr uint64_t kCluster = 64 * 512;
  FreeSpace space;
  space.sectors_per_cluster = 64;
  space.bytes_per_sector = 512;
  space.free_clusters =
      static_cast<uint16_t>(std::min<uint64_t>(available.QuadPart / kCluster, 0xFFFE));
  space.total_clusters =
      static_cast<uint16_t>(std::min<uint64_t>(total.QuadPart / kCluster, 0xFFFE));
  machine.space.emplace(letter, space);
  return space;
}

Status WinDos::current_directory(uint8_t drive, std::string& dir) {
  Impl& machine = *impl_;
  dir.clear();
  const char letter = DriveLetter(drive, machine.paths.current_drive());
  if (drive > 26 || !machine.paths.HasDrive(letter)) return machine.Fail(kInvalidDrive);
  if (letter != machine.paths.current_drive()) return Status::Ok();
  if (!machine.paths.CurrentDirectory(dir)) {
    dir.clear();
    return machine.Fail(kInvalidDrive);
  }
  return Status::Ok();
}

Status WinDos::create(const std::string& path, uint8_t attribute, Handle& handle) {
  return Create(path, attribute, false, handle);
}

Status WinDos::create_new(const std::string& path, uint8_t attribute, Handle& handle) {
  return Create(path, attribute, true, handle);
}

Status WinDos::Create(const std::string& path, uint8_t attribute, bool only_new, Handle& handle) {
  Impl& machine = *impl_;
  machine.Begin("create", path);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(path, place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard) return machine.Fail(kPathNotFound);

  // A file the machine made and holds back is cut to nothing and opened again.
  if (NewFile* made = machine.MadeAt(place)) {
    if (only_new) return machine.Fail(kFileExists);
    if (made->body != -1) {
      FILE_END_OF_FILE_INFO end{};
      if (!SetFileInformationByHandle(BodyHandle(*made), FileEndOfFileInfo, &end, sizeof end)) {
        return machine.FailLast();
      }
    }
    NewFiles::Opened(*made);
    handle = machine.NextHandle();
    machine.files[handle] =
        WinFile{INVALID_HANDLE_VALUE,    made, kReadWrite, place.drive, place.folder,
                WideFrom437(place.form), 0,    true,       path};
    return Status::Ok();
  }
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);

  // A file that stands there is cut to nothing in place, never through a
  // link under its name.
  if (!place.host_name.empty()) {
    if (only_new) return machine.Fail(kFileExists);
    if (place.is_directory() || place.is_link() || place.read_only()) {
      return machine.Fail(kAccessDenied);
    }
    HANDLE h = OpenHost(place.host_path(), GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return machine.FailLast();
    if (!OrdinaryFile(h)) {
      CloseHandle(h);
      return machine.Fail(kAccessDenied);
    }
    handle = machine.NextHandle();
    machine.files[handle] =
        WinFile{h, nullptr, kReadWrite, place.drive, place.folder, place.host_name, 0, true, path};
    return Status::Ok();
  }

  // A new file: invisible on the host until it is whole.
  machine.SweepLeftovers(place.folder);
  NewFile& made = machine.made.Create(machine.FolderToken(place.folder), place.form, path,
                                      attribute, NanosOf(NowTicks()));
  handle = machine.NextHandle();
  machine.files[handle] =
      WinFile{INVALID_HANDLE_VALUE,    &made, kReadWrite, place.drive, place.folder,
              WideFrom437(place.form), 0,     true,       path};
  return Status::Ok();
}

Status WinDos::open(const std::string& path, uint8_t access, Handle& handle) {
  Impl& machine = *impl_;
  machine.Begin("open", path);
  if ((access & 0x07) > kReadWrite) return machine.Fail(kInvalidAccessCode);
  access &= 0x07;
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(path, place)) return machine.Fail(code);
  if (NewFile* made = machine.MadeAt(place)) {
    if (access != kRead && (made->attribute & kAttrReadOnly)) return machine.Fail(kAccessDenied);
    NewFiles::Opened(*made);
    handle = machine.NextHandle();
    machine.files[handle] =
        WinFile{INVALID_HANDLE_VALUE,    made, access, place.drive, place.folder,
                WideFrom437(place.form), 0,    true,   path};
    return Status::Ok();
  }
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  if (place.is_directory()) return machine.Fail(kAccessDenied);
  // Never written through a link; one for reading goes where it leads.
  if (access != kRead && (place.is_link() || place.read_only())) return machine.Fail(kAccessDenied);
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
  if (h == INVALID_HANDLE_VALUE) return machine.FailLast();
  if (!OrdinaryFile(h)) {
    CloseHandle(h);
    return machine.Fail(kAccessDenied);
  }
  handle = machine.NextHandle();
  machine.files[handle] =
      WinFile{h, nullptr,          access, place.drive, place.folder, place.host_name,
              0, access == kWrite, path};
  return Status::Ok();
}

Status WinDos::close(Handle handle) {
  Impl& machine = *impl_;
  machine.Begin("close", handle, false);
  if (handle <= kStdPrn) {
    if (handle == 3 || machine.std_closed[handle]) return machine.Fail(kInvalidHandle);
    machine.std_closed[handle] = true;
    return Status::Ok();
  }
  WinFile* open_file = machine.File(handle);
  if (!open_file) return machine.Fail(kInvalidHandle);
  const WinFile file = *open_file;
  // The record of a failure names the file by its path, not the handle,
  // which goes now.
  machine.failure_record.NameByPath(file.made ? file.made->path : file.dos_path);
  machine.files.erase(handle);
  if (file.made) {
    NewFile& made = *file.made;
    uint64_t size = 0;
    if (made.body != -1) SizeOf(BodyHandle(made), size);
    switch (machine.made.Closed(made, size)) {
      case NewFiles::Then::kKeep:
        return Status::Ok();
      case NewFiles::Then::kForget:
        machine.Discard(made);
        return Status::Ok();
      case NewFiles::Then::kPublish: {
        const Status published = machine.Publish(made);
        machine.Discard(made);
        return published;
      }
    }
    return Status::Ok();
  }
  if (file.h != INVALID_HANDLE_VALUE && !CloseHandle(file.h)) {
    const DWORD error = GetLastError();
    const MappedError mapped = MapWin32(error);
    machine.last_error = mapped.extended;
    machine.Record(Impl::ReasonOfWin32(error));
    if (mapped.short_write) return Status::Critical(kCritWriteFault);
    return mapped.status;
  }
  return Status::Ok();
}

Status WinDos::discard(Handle handle) {
  Impl& machine = *impl_;
  WinFile* open_file = machine.File(handle);
  // A made file not yet published loses its name for the program first, so
  // that the close forgets it and its body instead of publishing it (the
  // record stays while this handle is open).
  if (open_file && open_file->made && !open_file->made->published) {
    machine.made.Removed(*open_file->made);
  }
  return close(handle);
}

Status WinDos::read(Handle handle, void* buffer, size_t count, size_t& done) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) machine.Begin("read", handle);
  done = 0;
  char* bytes = static_cast<char*>(buffer);
  if (handle <= kStdErr && !machine.std_closed[handle]) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF));
    if (!ReadFile(StdHandle(handle), bytes, want, &n, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone is at its end.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status::Ok();
      return machine.FailWin32(error);
    }
    done = n;
    return Status::Ok();
  }
  WinFile* file = machine.File(handle);
  if (!file) {
    return machine.Fail(handle == kStdPrn && !machine.std_closed[kStdPrn] ? kAccessDenied
                                                                          : kInvalidHandle);
  }
  if (file->access == kWrite) return machine.Fail(kAccessDenied);
  if (file->made && file->made->body == -1) return Status::Ok();  // no byte yet
  HANDLE h = machine.Os(*file);
  // A disk read stops only at the end.
  while (done < count) {
    OVERLAPPED at = At(file->position + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!ReadFile(h, bytes + done, want, &n, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      if (done) break;
      return machine.FailWin32(error);
    }
    if (n == 0) break;
    done += n;
  }
  file->position += done;
  return Status::Ok();
}

namespace {

bool IndexOf(HANDLE h, std::pair<uint64_t, uint64_t>& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

// The handle made ready for writing: a made file gets its body at its first
// byte; a file opened to read and write is opened again for writing now
// (its reading handle shares no writing, so it goes first), and the name
// must still stand for the file the handle read.
Status ReadyToWrite(WinDos::Impl& machine, WinFile& file) {
  if (file.made) return machine.MakeBody(*file.made);
  if (file.writable) return Status::Ok();
  std::pair<uint64_t, uint64_t> was;
  if (!IndexOf(file.h, was)) return machine.FailLast();
  CloseHandle(file.h);
  file.h = CreateFileW(JoinHost(file.folder, file.name).c_str(), GENERIC_READ | GENERIC_WRITE,
                       kShareReaders, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return machine.FailLast();
  std::pair<uint64_t, uint64_t> now;
  if (!IndexOf(file.h, now) || now != was || !OrdinaryFile(file.h)) {
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    return machine.Fail(kAccessDenied);
  }
  file.writable = true;
  return Status::Ok();
}

}  // namespace

bool WinDos::Impl::OwnWriter(uint64_t volume, uint64_t index) {
  for (const auto& [handle, file] : files) {
    std::pair<uint64_t, uint64_t> id;
    if (!file.made && file.writable && IndexOf(file.h, id) && id == std::make_pair(volume, index)) {
      return true;
    }
  }
  return false;
}

Status WinDos::write(Handle handle, const void* buffer, size_t count, size_t& done) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) machine.Begin("write to", handle);
  done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  if (handle <= kStdPrn && handle != 3 && !machine.std_closed[handle]) {
    CharDevice* device = handle == kStdOut   ? (machine.console ? machine.console : machine.plain)
                         : handle == kStdPrn ? machine.printer
                                             : nullptr;
    if (handle == kStdPrn && !device) return machine.Fail(kInvalidHandle);
    if (device) {
      done = device->write(bytes, count);
      return Status::Ok();
    }
    HANDLE out = StdHandle(handle);
    while (done < count) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      if (!WriteFile(out, bytes + done, want, &n, nullptr)) {
        const MappedError mapped = MapWin32(GetLastError());
        if (mapped.short_write || done) return Status::Ok();
        machine.last_error = mapped.extended;
        Status status = mapped.status;
        status.device = DeviceKind::kCharacter;
        return status;
      }
      if (n == 0) break;
      done += n;
    }
    return Status::Ok();
  }
  WinFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (file->access == kRead) return machine.Fail(kAccessDenied);
  if (count == 0) {
    // DOS cuts (or stretches) the file at the pointer. A made file with no
    // byte and the pointer at 0 stays as it is.
    if (file->made && file->made->body == -1 && file->position == 0) return Status::Ok();
    if (const Status ready = ReadyToWrite(machine, *file); !ready.ok()) return ready;
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(file->position);
    if (!SetFileInformationByHandle(machine.Os(*file), FileEndOfFileInfo, &end, sizeof end)) {
      const MappedError mapped = MapWin32(GetLastError());
      if (mapped.short_write) return Status::Ok();
      return machine.FailWin32(GetLastError());
    }
    return Status::Ok();
  }
  if (const Status ready = ReadyToWrite(machine, *file); !ready.ok()) return ready;
  HANDLE h = machine.Os(*file);
  while (done < count) {
    OVERLAPPED at = At(file->position + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!WriteFile(h, bytes + done, want, &n, &at)) {
      const DWORD error = GetLastError();
      const MappedError mapped = MapWin32(error);
      // A full medium: the write comes back short.
      if (mapped.short_write) break;
      file->position += done;
      done = 0;
      return machine.FailWin32(error);
    }
    if (n == 0) break;
    done += n;
  }
  file->position += done;
  return Status::Ok();
}

Status WinDos::seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  Impl& machine = *impl_;
  machine.Begin("seek in", handle);
  WinFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (origin > kFromEnd) return machine.Fail(kInvalidFunction);
  int64_t base = 0;
  if (origin == kFromCurrent) {
    base = static_cast<int64_t>(file->position);
  } else if (origin == kFromEnd) {
    uint64_t size = 0;
    if (!(file->made && file->made->body == -1) && !SizeOf(machine.Os(*file), size)) {
      return machine.FailLast();
    }
    base = static_cast<int64_t>(size);
  }
  const int64_t at = base + offset;
  if (at < 0 || at > 0xFFFFFFFFll) return machine.Fail(kInvalidFunction);
  file->position = static_cast<uint64_t>(at);
  position = static_cast<uint32_t>(at);
  return Status::Ok();
}

Status WinDos::remove(const std::string& path) {
  Impl& machine = *impl_;
  machine.Begin("delete", path, false);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(path, place)) return machine.Fail(code);
  // A file the machine made and holds back goes without a word to the host.
  if (NewFile* made = machine.MadeAt(place)) {
    if (made->attribute & kAttrReadOnly) return machine.Fail(kAccessDenied);
    if (machine.made.Removed(*made) == NewFiles::Then::kForget) machine.Discard(*made);
    return Status::Ok();
  }
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  if (place.is_directory()) return machine.Fail(kAccessDenied);
  if (!place.is_link() && place.read_only()) return machine.Fail(kAccessDenied);
  // A name changes on the host: nothing the machine holds back may be lost
  // or seen missing because of it.
  if (const Status published = machine.PublishAll(); !published.ok()) return published;
  // Opened with no sharing at all: a file that another process holds open
  // (to read or to write) is not deleted. A link goes as itself.
  HANDLE h = CreateFileW(place.host_path().c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return machine.FailLast();
  FILE_DISPOSITION_INFO gone{TRUE};
  const BOOL removed = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!removed) return machine.FailWin32(error);
  machine.paths.cache().Removed(place.folder, place.host_name);
  return Status::Ok();
}

Status WinDos::rename(const std::string& old_path, const std::string& new_path) {
  Impl& machine = *impl_;
  machine.Begin("rename", old_path, true, new_path);
  if (const Status published = machine.PublishAll(); !published.ok()) return published;
  Place from;
  Place to;
  if (const uint16_t code = machine.paths.Resolve(old_path, from)) return machine.Fail(code);
  if (const uint16_t code = machine.paths.Resolve(new_path, to)) return machine.Fail(code);
  // Two letters are two drives, even where their folders share a volume.
  if (from.drive != to.drive) return machine.Fail(kNotSameDevice);
  if (from.form.empty() || from.wildcard || from.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  if (to.form.empty() || to.wildcard) return machine.Fail(kPathNotFound);
  // DOS never renames onto an existing name, whatever its case on the host.
  if (!to.host_name.empty() || machine.MadeAt(to)) return machine.Fail(kAccessDenied);
  // A file another process writes is not yet a mail: the handle that asks
  // (sharing reads and deletes only) keeps any writer out until the move is
  // done.
  HANDLE check = INVALID_HANDLE_VALUE;
  if (!from.is_directory() && !from.is_link()) {
    check = CreateFileW(from.host_path().c_str(), GENERIC_READ, kShareReaders, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (check == INVALID_HANDLE_VALUE) return machine.FailLast();
  }
  const std::wstring target = JoinHost(to.folder, WideFrom437(to.form));
  const BOOL moved = MoveFileExW(from.host_path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  const DWORD error = GetLastError();
  if (check != INVALID_HANDLE_VALUE) CloseHandle(check);
  if (!moved) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
      return machine.Fail(kAccessDenied);
    return machine.FailWin32(error);
  }
  machine.paths.cache().Removed(from.folder, from.host_name);
  machine.paths.cache().Added(to.folder, WideFrom437(to.form));
  return Status::Ok();
}

namespace {

// What a search sees of one entry.
struct Seen {
  DWORD attributes = 0;
  uint64_t size = 0;
  Ticks written = 0;
};

bool SeenOf(const std::wstring& path, Seen& seen) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  seen.attributes = data.dwFileAttributes;
  seen.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  seen.written = TicksOf(data.ftLastWriteTime);
  return true;
}

Seen MadeSeen(const NewFile& file) {
  Seen seen;
  seen.attributes = (file.attribute & kAttrReadOnly) ? FILE_ATTRIBUTE_READONLY : 0;
  seen.written = MadeTicks(file);
  if (file.body != -1) {
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(BodyHandle(file), FileBasicInfo, &basic, sizeof basic)) {
      seen.written = basic.LastWriteTime.QuadPart;
    }
    SizeOf(BodyHandle(file), seen.size);
  }
  return seen;
}

void Fill(FindArea& area, const std::string& form, const Seen& seen) {
  const bool dir = (seen.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  area.name = form;
  area.attribute =
      static_cast<uint8_t>((dir ? kAttrDirectory : kAttrArchive) |
                           ((seen.attributes & FILE_ATTRIBUTE_READONLY) ? kAttrReadOnly : 0));
  area.size = static_cast<uint32_t>(std::min<uint64_t>(seen.size, 0xFFFFFFFFu));
  PackTicks(seen.written, area.time, area.date);
}

bool NextMatch(WinDos::Impl& machine, Search& search, FindArea& area) {
  DWORD error = 0;
  const DirCache::Listing* listing = machine.paths.cache().Get(search.folder, &error);
  if (!listing) return false;
  const NewFile* made = nullptr;
  for (const NewFile* file : machine.made.InFolder(search.token)) {
    if (file->name > search.last && MatchDosPattern(search.pattern, file->name)) {
      made = file;
      break;
    }
  }
  const std::string prefix = search.pattern.substr(0, search.pattern.find_first_of("*?."));
  auto it = search.last.empty() || search.last < prefix ? listing->lower_bound(prefix)
                                                        : listing->upper_bound(search.last);
  for (; it != listing->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string& form = it->first;
    if (made && made->name <= form) break;
    if (!MatchDosPattern(search.pattern, form)) continue;
    Seen seen;
    if (!SeenOf(JoinHost(search.folder, DirCache::Chosen(form, it->second).wide), seen)) continue;
    const bool dir = (seen.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (seen.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) continue;
    if (dir && !(search.attribute & kAttrDirectory)) continue;
    Fill(area, form, seen);
    search.last = form;
    return true;
  }
  if (!made) return false;
  Fill(area, made->name, MadeSeen(*made));
  search.last = made->name;
  return true;
}

constexpr size_t kMaxSearches = 64;

}  // namespace

Status WinDos::find_first(const std::string& filespec, uint8_t attribute, FindArea& area) {
  Impl& machine = *impl_;
  machine.Begin("look for", filespec);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(filespec, place))
    return machine.Fail(code);
  if (place.form.empty()) return machine.Fail(kFileNotFound);
  Search search{place.folder, machine.FolderToken(place.folder), place.form, {}, attribute};
  if (const NewFile* made = machine.MadeAt(place)) {
    Fill(area, made->name, MadeSeen(*made));
    search.last = made->name;
  } else if (const uint16_t code = machine.paths.LookUp(place)) {
    return machine.Fail(code);
  } else if (!NextMatch(machine, search, area)) {
    return machine.Fail(kFileNotFound);
  }
  if (machine.searches.size() >= kMaxSearches) machine.searches.erase(machine.searches.begin());
  const uint64_t id = machine.next_search++;
  machine.searches[id] = search;
  area.search = id;
  return Status::Ok();
}

Status WinDos::find_next(FindArea& area) {
  Impl& machine = *impl_;
  auto it = machine.searches.find(area.search);
  if (it == machine.searches.end()) return machine.Fail(kNoMoreFiles);
  if (!NextMatch(machine, it->second, area)) {
    machine.searches.erase(it);
    return machine.Fail(kNoMoreFiles);
  }
  return Status::Ok();
}

Status WinDos::device_info(Handle handle, uint16_t& info) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) {
    WinFile* file = machine.File(handle);
    if (!file) return machine.Fail(kInvalidHandle);
    info = static_cast<uint16_t>((file->drive - 'A') & 0x3F);
    return Status::Ok();
  }
  if (handle == 3 || machine.std_closed[handle]) return machine.Fail(kInvalidHandle);
  if (handle == kStdPrn) {
    if (!machine.printer) return machine.Fail(kInvalidHandle);
    info = kDevIsDevice;
    return Status::Ok();
  }
  if (handle == kStdOut && machine.console) {
    info = kDevIsDevice | kDevConsoleOut;
    return Status::Ok();
  }
  HANDLE h = StdHandle(handle);
  const DWORD type =
      (h == nullptr || h == INVALID_HANDLE_VALUE) ? FILE_TYPE_UNKNOWN : GetFileType(h);
  if (type == FILE_TYPE_DISK) {
    info = static_cast<uint16_t>((machine.paths.current_drive() - 'A') & 0x3F);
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

uint16_t WinDos::extended_error() { return impl_->last_error; }

Status WinDos::get_file_time(Handle handle, uint16_t& time, uint16_t& date) {
  Impl& machine = *impl_;
  machine.Begin("read the date of", handle);
  WinFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  Ticks ticks = 0;
  if (file->made && file->made->body == -1) {
    ticks = MadeTicks(*file->made);
  } else {
    FILETIME written;
    if (!GetFileTime(machine.Os(*file), nullptr, nullptr, &written)) return machine.FailLast();
    ticks = TicksOf(written);
  }
  PackTicks(ticks, time, date);
  machine.time_carry.Got(handle, time, date, ticks);
  return Status::Ok();
}

Status WinDos::set_file_time(Handle handle, uint16_t time, uint16_t date) {
  Impl& machine = *impl_;
  machine.Begin("set the date of", handle);
  WinFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  Ticks ticks = 0;
  // The words of another handle's file give this one its exact time.
  if (!machine.time_carry.ExactFor(handle, time, date, ticks) && !UnpackTicks(time, date, ticks)) {
    return machine.Fail(kInvalidFunction);
  }
  if (file->made && file->made->body == -1) {
    file->made->time_set = true;
    file->made->time_ns = NanosOf(ticks);
    return Status::Ok();
  }
  const FILETIME written = FileTimeOf(ticks);
  if (!SetFileTime(machine.Os(*file), nullptr, nullptr, &written)) return machine.FailLast();
  if (file->made) {
    file->made->time_set = true;
    file->made->time_ns = NanosOf(ticks);
  }
  return Status::Ok();
}

void WinDos::reset_disk() {}

Status WinDos::commit(Handle handle) {
  Impl& machine = *impl_;
  machine.Begin("write out", handle);
  WinFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  // A made file is flushed whole under its hidden name first, then
  // published by a move that is written through: neither a kill nor a power
  // cut leaves a short or empty file under its name.
  const bool unpublished = file->made && !file->made->published;
  if (unpublished) {
    if (const Status made = machine.MakeBody(*file->made); !made.ok()) return made;
  }
  if (!FlushFileBuffers(machine.Os(*file))) {
    const DWORD error = GetLastError();
    // A handle open for reading only has nothing to flush.
    if (error != ERROR_ACCESS_DENIED) return machine.FailWin32(error);
  }
  if (unpublished) return machine.Publish(*file->made);
  return Status::Ok();
}

namespace {

bool IdentityOf(HANDLE h, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  identity.modified_ns = NanosOf(TicksOf(info.ftLastWriteTime));
  FILE_BASIC_INFO basic;
  identity.changed_ns = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
                            ? NanosOf(basic.ChangeTime.QuadPart)
                            : 0;
  return true;
}

}  // namespace

Status WinDos::file_identity(Handle handle, FileIdentity& identity) {
  Impl& machine = *impl_;
  machine.Begin("identify", handle);
  WinFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (file->made && file->made->body == -1) {
    identity = FileIdentity{};
    identity.modified_ns = NanosOf(MadeTicks(*file->made));
    return Status::Ok();
  }
  if (!IdentityOf(machine.Os(*file), identity)) return machine.FailLast();
  return Status::Ok();
}

Status WinDos::same_file(const std::string& path, const FileIdentity& identity, bool& same) {
  Impl& machine = *impl_;
  machine.Begin("check", path);
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  same = false;
  if (place.host_name.empty() || place.wildcard || place.is_directory() || place.is_link()) {
    return Status::Ok();
  }
  // The identity through a handle that takes nothing from anyone; then an
  // open as the machine reads a source: a writer that has the file open now
  // (and is not the machine itself) is a sharing violation.
  HANDLE h = CreateFileW(place.host_path().c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Status::Ok();
    return machine.FailWin32(error);
  }
  FileIdentity now;
  const bool known = IdentityOf(h, now);
  CloseHandle(h);
  HANDLE reader = OpenHost(place.host_path(), GENERIC_READ);
  if (reader != INVALID_HANDLE_VALUE) {
    CloseHandle(reader);
  } else if (GetLastError() == ERROR_SHARING_VIOLATION && known &&
             !machine.OwnWriter(now.device, now.inode)) {
    return machine.SharingViolation();
  }
  same = known && now == identity;
  return Status::Ok();
}

namespace {

// A folder's volume and file index, opened without taking anything from
// anyone.
bool FolderIdentity(const std::wstring& folder, std::pair<uint64_t, uint64_t>& id) {
  HANDLE h = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return false;
  id = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace

Status WinDos::deletable(const std::string& path) {
  Impl& machine = *impl_;
  machine.Begin("delete", path);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(path, place)) return machine.Fail(code);
  if (machine.MadeAt(place)) return Status::Ok();
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  if (place.is_link() || !place.read_only()) return Status::Ok();
  machine.last_error = kAccessDenied;
  machine.Record(
      "the file is read-only, so it could not be deleted after its copy; nothing was "
      "copied");
  return Status::Fail(kAccessDenied);
}

Status WinDos::same_folder(const std::string& a, const std::string& b, bool& same) {
  Impl& machine = *impl_;
  std::wstring first;
  std::wstring second;
  char drive = 0;
  if (const uint16_t code = machine.paths.ResolveFolder(a, first, drive)) return machine.Fail(code);
  if (const uint16_t code = machine.paths.ResolveFolder(b, second, drive))
    return machine.Fail(code);
  std::pair<uint64_t, uint64_t> one;
  std::pair<uint64_t, uint64_t> two;
  if (!FolderIdentity(first, one) || !FolderIdentity(second, two))
    return machine.Fail(kPathNotFound);
  same = one == two || SameHostText(first, second);
  return Status::Ok();
}

Status WinDos::hold_folder(const std::string& dir) {
  Impl& machine = *impl_;
  std::wstring folder;
  char drive = 0;
  if (const uint16_t code = machine.paths.ResolveFolder(dir, folder, drive))
    return machine.Fail(code);
  std::pair<uint64_t, uint64_t> id;
  if (!FolderIdentity(folder, id)) return machine.Fail(kPathNotFound);
  if (machine.held.count(id)) return Status::Ok();
  // The hold is a named object of the whole machine, one per folder (its
  // volume and file index), which lives as long as a process has it open:
  // a second run finds it there, and a run that dies lets it go with it.
  const std::wstring name =
      L"Global\\tarnwick-" + std::to_wstring(id.first) + L"-" + std::to_wstring(id.second);
  HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (h != nullptr && error == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return machine.Fail(kAccessDenied, kExtLockViolation);
  }
  // Made by a run of another user, whose object this one may not open.
  if (h == nullptr && error == ERROR_ACCESS_DENIED)
    return machine.Fail(kAccessDenied, kExtLockViolation);
  if (h == nullptr) return Status::Ok();  // no holds here: the run goes on as without them
  machine.held.emplace(id, h);
  return Status::Ok();
}

Date WinDos::get_date() { return Today(); }
Time WinDos::get_time() { return Now(); }
std::vector<std::string> WinDos::environment() { return impl_->config.environment; }
std::string WinDos::command_tail() { return impl_->config.command_tail; }

}  // namespace dos::win
