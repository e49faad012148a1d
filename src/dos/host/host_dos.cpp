// The DOS file services on a POSIX host: drive letters mapped to host
// folders, DOS paths resolved through the DOS forms of host names, every
// call made relative to the held folder it concerns, DOS semantics for
// writes, read-only files and renames.
#include "dos/host/host_dos.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dos/dos_wildcard.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Renames without ever replacing what stands under the new name. Returns 0
// or the errno.
int RenameNoReplace(const HeldFolder& from, const std::string& from_name, const HeldFolder& to,
                    const std::string& to_name) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, from.fd, from_name.c_str(), to.fd, to_name.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  // No atomic non-replacing rename on this file system: a hard link fails
  // when the new name exists, so nothing is ever replaced.
  if (::linkat(from.fd, from_name.c_str(), to.fd, to_name.c_str(), 0) != 0) return errno;
  if (::unlinkat(from.fd, from_name.c_str(), 0) != 0) {
    const int err = errno;
    ::unlinkat(to.fd, to_name.c_str(), 0);
    return err;
  }
  return 0;
}

// Opens a regular file only: a fifo, socket or device under a file's name
// is refused (access denied) instead of blocking the run or truncating a
// device. The open does not wait; waiting is put back afterwards.
int OpenRegular(const HeldFolder& folder, const std::string& name, int flags) {
  if (flags & O_TRUNC) {
    struct stat st;
    if (::fstatat(folder.fd, name.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
      errno = EACCES;
      return -1;
    }
  }
  const int fd = ::openat(folder.fd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  // The open's own status flags are known: none but the one cleared here
  // is among those that F_SETFL sets.
  ::fcntl(fd, F_SETFL, flags & ~(O_NONBLOCK | O_ACCMODE | O_TRUNC));
  return fd;
}

char DriveLetter(uint8_t drive, char current) {
  return drive == 0 ? current : static_cast<char>('A' + drive - 1);
}

}  // namespace

HostDos::HostDos(HostConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

HostDos::~HostDos() {
  for (auto& [handle, file] : impl_->files) ::close(file.fd);
  for (auto& [identity, fd] : impl_->locked) ::close(fd);
}

void HostDos::AttachConsole(CharDevice* console) { impl_->console = console; }
void HostDos::AttachPrinter(CharDevice* printer) { impl_->printer = printer; }

Handle HostDos::Impl::NextHandle() const {
  Handle next = 5;
  for (const auto& [handle, file] : files) {
    if (handle != next) break;
    ++next;
  }
  return next;
}

Version HostDos::version() { return {}; }

uint8_t HostDos::current_drive() {
  return static_cast<uint8_t>(impl_->paths.current_drive() - 'A');
}

FreeSpace HostDos::free_space(uint8_t drive) {
  Impl& machine = *impl_;
  const char letter = DriveLetter(drive, machine.paths.current_drive());
  if (drive > 26 || !machine.paths.HasDrive(letter)) return FreeSpace{};
  // The figures are read once per drive; a drive whose folder cannot be
  // read is asked again next time.
  auto known = machine.space.find(letter);
  if (known != machine.space.end()) return known->second;
  struct statvfs v;
  if (::statvfs(machine.paths.DriveFolder(letter)->c_str(), &v) != 0) return FreeSpace{};
  // Clusters of 32 KiB, counted up to what a 16-bit word holds.
  constexpr uint64_t kCluster = 64 * 512;
  const uint64_t block = v.f_frsize ? v.f_frsize : v.f_bsize;
  FreeSpace space;
  space.sectors_per_cluster = 64;
  space.bytes_per_sector = 512;
  space.free_clusters = static_cast<uint16_t>(std::min<uint64_t>(uint64_t{v.f_bavail} * block / kCluster, 0xFFFE));
  space.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(uint64_t{v.f_blocks} * block / kCluster, 0xFFFE));
  machine.space.emplace(letter, space);
  return space;
}

Status HostDos::current_directory(uint8_t drive, std::string& dir) {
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

Status HostDos::create(const std::string& path, uint8_t attribute, Handle& handle) {
  Impl& machine = *impl_;
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard) return machine.Fail(kPathNotFound);
  const HeldFolder& folder = *place.folder;
  int fd = -1;
  std::string name = place.name_on_host();
  if (!place.host_name.empty()) {
    const struct stat& st = place.entry;
    if (S_ISDIR(st.st_mode)) return machine.Fail(kAccessDenied);
    if (ReadOnlyMode(st.st_mode)) return machine.Fail(kAccessDenied);
    fd = OpenRegular(folder, name, O_RDWR | O_TRUNC);
    if (fd < 0 && errno != ENOENT) return machine.FailErrno(errno);
  }
  if (fd < 0) {
    name = place.form;
    const mode_t mode = (attribute & kAttrReadOnly) ? 0444 : 0666;
    fd = ::openat(folder.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) {
      struct stat st;
      if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          (S_ISDIR(st.st_mode) || ReadOnlyMode(st.st_mode))) {
        return machine.Fail(kAccessDenied);
      }
      fd = OpenRegular(folder, name, O_RDWR | O_TRUNC);
    }
    if (fd < 0) return machine.FailErrno(errno);
    machine.paths.cache().Added(folder, name);
  }
  handle = machine.NextHandle();
  machine.files[handle] = HostFile{fd, kReadWrite, place.drive, place.folder};
  return Status::Ok();
}

Status HostDos::open(const std::string& path, uint8_t access, Handle& handle) {
  Impl& machine = *impl_;
  if ((access & 0x07) > kReadWrite) return machine.Fail(kInvalidAccessCode);
  access &= 0x07;
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  // The lookup's own lstat serves unless the name is a link.
  struct stat st = place.entry;
  if (S_ISLNK(st.st_mode) &&
      ::fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0) {
    return machine.FailErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) return machine.Fail(kAccessDenied);
  // Read-only is kept by the machine itself: root is not held back by the
  // permission bits.
  if (access != kRead && ReadOnlyMode(st.st_mode)) return machine.Fail(kAccessDenied);
  const int flags = access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR;
  const int fd = OpenRegular(*place.folder, place.host_name, flags);
  if (fd < 0) return machine.FailErrno(errno);
  handle = machine.NextHandle();
  machine.files[handle] = HostFile{fd, access, place.drive, place.folder};
  return Status::Ok();
}

Status HostDos::close(Handle handle) {
  Impl& machine = *impl_;
  if (handle <= kStdPrn) {
    if (handle == 3 || machine.std_closed[handle]) return machine.Fail(kInvalidHandle);
    machine.std_closed[handle] = true;
    return Status::Ok();
  }
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  const int fd = file->fd;
  machine.files.erase(handle);
  if (::close(fd) != 0 && errno != EINTR) {
    const MappedError mapped = MapErrno(errno);
    machine.last_error = mapped.extended;
    if (mapped.short_write) return Status::Critical(kCritWriteFault);
    return mapped.status;
  }
  return Status::Ok();
}

Status HostDos::read(Handle handle, void* buffer, size_t count, size_t& done) {
  Impl& machine = *impl_;
  done = 0;
  int fd = -1;
  if (handle <= kStdErr && !machine.std_closed[handle]) {
    fd = handle;
  } else if (HostFile* file = machine.File(handle)) {
    if (file->access == kWrite) return machine.Fail(kAccessDenied);
    fd = file->fd;
  } else {
    return machine.Fail(handle == kStdPrn && !machine.std_closed[kStdPrn] ? kAccessDenied
                                                                          : kInvalidHandle);
  }
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd, bytes + done, std::min<size_t>(count - done, SSIZE_MAX));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) break;
      return machine.FailErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // A device gives what it has; a disk read stops only at the end.
    if (handle <= kStdErr) break;
  }
  return Status::Ok();
}

Status HostDos::write(Handle handle, const void* buffer, size_t count, size_t& done) {
  Impl& machine = *impl_;
  done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  if (handle <= kStdPrn && handle != 3 && !machine.std_closed[handle]) {
    CharDevice* device = handle == kStdOut   ? machine.console
                         : handle == kStdPrn ? machine.printer
                                             : nullptr;
    if (handle == kStdPrn && !device) return machine.Fail(kInvalidHandle);
    if (device) {
      done = device->write(bytes, count);
      return Status::Ok();
    }
    while (done < count) {
      const ssize_t n = ::write(handle, bytes + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        const MappedError mapped = MapErrno(errno);
        if (mapped.short_write || done) return Status::Ok();
        machine.last_error = mapped.extended;
        Status status = mapped.status;
        status.device = DeviceKind::kCharacter;
        return status;
      }
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (file->access == kRead) return machine.Fail(kAccessDenied);
  if (count == 0) {
    // DOS cuts the file at the pointer.
    const off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(file->fd, at) != 0) return machine.FailErrno(errno);
    return Status::Ok();
  }
  while (done < count) {
    const ssize_t n = ::write(file->fd, bytes + done, std::min<size_t>(count - done, SSIZE_MAX));
    if (n < 0) {
      if (errno == EINTR) continue;
      const MappedError mapped = MapErrno(errno);
      if (mapped.short_write) return Status::Ok();
      machine.last_error = mapped.extended;
      return mapped.status;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status HostDos::seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  Impl& machine = *impl_;
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (origin > kFromEnd) return machine.Fail(kInvalidFunction);
  const int whence = origin == kFromStart ? SEEK_SET : origin == kFromCurrent ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(file->fd, offset, whence);
  if (at < 0) return machine.FailErrno(errno);
  if (at > 0xFFFFFFFFll) return machine.Fail(kInvalidFunction);
  position = static_cast<uint32_t>(at);
  return Status::Ok();
}

Status HostDos::remove(const std::string& path) {
  Impl& machine = *impl_;
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  const struct stat& st = place.entry;
  if (S_ISDIR(st.st_mode)) return machine.Fail(kAccessDenied);
  if (!S_ISLNK(st.st_mode) && ReadOnlyMode(st.st_mode)) return machine.Fail(kAccessDenied);
  if (::unlinkat(place.folder->fd, place.host_name.c_str(), 0) != 0) {
    return machine.FailErrno(errno);
  }
  machine.paths.cache().Removed(*place.folder, place.host_name);
  return Status::Ok();
}

Status HostDos::rename(const std::string& old_path, const std::string& new_path) {
  Impl& machine = *impl_;
  Place from;
  Place to;
  CallStamps stamps;
  if (const uint16_t code = machine.paths.Resolve(old_path, from, stamps)) return machine.Fail(code);
  if (const uint16_t code = machine.paths.Resolve(new_path, to, stamps)) return machine.Fail(code);
  if (from.drive != to.drive) return machine.Fail(kNotSameDevice);
  if (from.form.empty() || from.wildcard || from.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  if (to.form.empty() || to.wildcard) return machine.Fail(kPathNotFound);
  // DOS never renames onto an existing name, whatever its case on the host.
  if (!to.host_name.empty()) return machine.Fail(kAccessDenied);
  const int err = RenameNoReplace(*from.folder, from.host_name, *to.folder, to.form);
  if (err != 0) {
    if (err == EEXIST) return machine.Fail(kAccessDenied);
    if (err == ENOENT) {
      struct stat st;
      return machine.Fail(::fstatat(from.folder->fd, from.host_name.c_str(), &st,
                                    AT_SYMLINK_NOFOLLOW) != 0
                              ? kFileNotFound
                              : kPathNotFound);
    }
    return machine.FailErrno(err);
  }
  machine.paths.cache().Removed(*from.folder, from.host_name);
  machine.paths.cache().Added(*to.folder, to.form);
  return Status::Ok();
}

namespace {

// Fills the transfer area with the next match after the search's last one
// (none yet: the first). False when there is none. `first` is the search's
// own path as the call just resolved it, whose stamp and lstat serve again.
bool NextMatch(DirCache& cache, Search& search, FindArea& area, const Place* first = nullptr) {
  const DirStamp* stamp = first && first->stamp ? &*first->stamp : nullptr;
  const DirCache::Listing* listing = cache.Get(*search.folder, stamp);
  if (!listing) return false;
  // Every match begins with the pattern's text before its first wildcard or
  // dot, so only that stretch of the sorted listing is looked at: a search
  // for one name in a folder of 100,000 costs a lookup, not a scan.
  const std::string prefix = search.pattern.substr(0, search.pattern.find_first_of("*?."));
  auto it = search.last.empty() || search.last < prefix ? listing->lower_bound(prefix)
                                                         : listing->upper_bound(search.last);
  for (; it != listing->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string& form = it->first;
    if (!MatchDosPattern(search.pattern, form)) continue;
    const std::string& host = DirCache::Chosen(form, it->second);
    struct stat st;
    if (first && !first->host_name.empty() && host == first->host_name) {
      st = first->entry;
    } else if (::fstatat(search.folder->fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    const bool dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(dir && (search.attribute & kAttrDirectory))) continue;
    area.name = form;
    area.attribute = static_cast<uint8_t>((dir ? kAttrDirectory : kAttrArchive) |
                                          (ReadOnlyMode(st.st_mode) ? kAttrReadOnly : 0));
    area.size = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
    PackHostTime(st.st_mtim, area.time, area.date);
    search.last = form;
    return true;
  }
  return false;
}

constexpr size_t kMaxSearches = 64;

}  // namespace

Status HostDos::find_first(const std::string& filespec, uint8_t attribute, FindArea& area) {
  Impl& machine = *impl_;
  Place place;
  if (const uint16_t code = machine.paths.Resolve(filespec, place)) return machine.Fail(code);
  if (place.form.empty()) return machine.Fail(kFileNotFound);
  Search search{place.folder, place.form, {}, attribute};
  if (!NextMatch(machine.paths.cache(), search, area, &place)) {
    // A folder whose stamp was just read is there.
    struct stat st;
    if (!place.stamp && ::fstat(place.folder->fd, &st) != 0) return machine.Fail(kPathNotFound);
    return machine.Fail(kFileNotFound);
  }
  if (machine.searches.size() >= kMaxSearches) machine.searches.erase(machine.searches.begin());
  const uint64_t id = machine.next_search++;
  machine.searches[id] = search;
  area.search = id;
  return Status::Ok();
}

Status HostDos::find_next(FindArea& area) {
  Impl& machine = *impl_;
  auto it = machine.searches.find(area.search);
  if (it == machine.searches.end()) return machine.Fail(kNoMoreFiles);
  if (!NextMatch(machine.paths.cache(), it->second, area)) {
    machine.searches.erase(it);
    return machine.Fail(kNoMoreFiles);
  }
  return Status::Ok();
}

Status HostDos::device_info(Handle handle, uint16_t& info) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) {
    // Create and open take regular files only, and what an open handle
    // refers to never changes: no need to look again.
    HostFile* file = machine.File(handle);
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
  struct stat st;
  if (::fstat(handle, &st) != 0) return machine.FailErrno(errno);
  if (S_ISREG(st.st_mode)) {
    info = static_cast<uint16_t>((machine.paths.current_drive() - 'A') & 0x3F);
    return Status::Ok();
  }
  info = kDevIsDevice;
  if (S_ISCHR(st.st_mode)) {
    struct stat null_device;
    if (::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
        null_device.st_rdev == st.st_rdev) {
      info |= kDevNull;
    } else if (handle == kStdIn && ::isatty(handle)) {
      info |= kDevConsoleIn;
    }
  }
  return Status::Ok();
}

uint16_t HostDos::extended_error() { return impl_->last_error; }

Status HostDos::get_file_time(Handle handle, uint16_t& time, uint16_t& date) {
  Impl& machine = *impl_;
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return machine.FailErrno(errno);
  PackHostTime(st.st_mtim, time, date);
  machine.last_get = {true, handle, time, date, st.st_mtim};
  return Status::Ok();
}

Status HostDos::set_file_time(Handle handle, uint16_t time, uint16_t date) {
  Impl& machine = *impl_;
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  if (machine.last_get.valid && machine.last_get.handle != handle &&
      machine.last_get.time == time && machine.last_get.date == date) {
    // The words of another handle's file: give this one its exact stamp.
    times[1] = machine.last_get.mtime;
  } else if (!UnpackHostTime(time, date, times[1])) {
    return machine.Fail(kInvalidFunction);
  }
  if (::futimens(file->fd, times) != 0) return machine.FailErrno(errno);
  return Status::Ok();
}

void HostDos::reset_disk() {
  // The machine keeps no buffers of its own; the host's are flushed by
  // commit where it matters.
}

Status HostDos::commit(Handle handle) {
  Impl& machine = *impl_;
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (::fsync(file->fd) != 0) return machine.FailErrno(errno);
  // The folder too, so that the new entry survives a crash. A folder that
  // cannot be flushed on its own (EINVAL) keeps its entries with the file.
  if (::fsync(file->folder->fd) != 0 && errno != EINVAL) return machine.FailErrno(errno);
  return Status::Ok();
}

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modified_ns = Nanos(st.st_mtim);
  identity.changed_ns = Nanos(st.st_ctim);
  return identity;
}

}  // namespace

Status HostDos::file_identity(Handle handle, FileIdentity& identity) {
  Impl& machine = *impl_;
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return machine.FailErrno(errno);
  identity = IdentityOf(st);
  return Status::Ok();
}

Status HostDos::same_file(const std::string& path, const FileIdentity& identity, bool& same) {
  Impl& machine = *impl_;
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  same = !place.host_name.empty() && !place.wildcard && S_ISREG(place.entry.st_mode) &&
         IdentityOf(place.entry) == identity;
  return Status::Ok();
}

Status HostDos::same_folder(const std::string& a, const std::string& b, bool& same) {
  Impl& machine = *impl_;
  HeldFolder* first = nullptr;
  HeldFolder* second = nullptr;
  char drive = 0;
  if (const uint16_t code = machine.paths.ResolveFolder(a, first, drive)) return machine.Fail(code);
  if (const uint16_t code = machine.paths.ResolveFolder(b, second, drive)) return machine.Fail(code);
  same = first->dev == second->dev && first->ino == second->ino;
  return Status::Ok();
}

Date HostDos::get_date() { return HostToday(); }
Time HostDos::get_time() { return HostNow(); }
std::vector<std::string> HostDos::environment() { return impl_->config.environment; }
std::string HostDos::command_tail() { return impl_->config.command_tail; }

}  // namespace dos::host
