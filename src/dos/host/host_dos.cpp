// The DOS file services on a POSIX host: drive letters mapped to host
// folders, DOS paths resolved through the DOS forms of host names, every
// call made relative to the held folder it concerns, DOS semantics for
// writes, read-only files and renames.
#include "dos/host/host_dos.h"
#include "dos/host/host_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dos/dos_wildcard.h"
#include "dos/hidden_name.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_lease.h"
#include "dos/host/host_time.h"
#include "dos/plain_text.h"

namespace dos::host {

int RenameNoReplace(const HeldFolder& from, const std::string& from_name, const HeldFolder& to,
                    const std::string& to_name) {
  if (Calls().renameat2(from.fd, from_name.c_str(), to.fd, to_name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // No atomic non-replacing rename on this file system: a hard link fails
  // when the new name exists, so nothing is ever replaced.
  if (Calls().linkat(from.fd, from_name.c_str(), to.fd, to_name.c_str(), 0) != 0) return errno;
  if (Calls().unlinkat(from.fd, from_name.c_str(), 0) != 0) {
    const int err = errno;
    Calls().unlinkat(to.fd, to_name.c_str(), 0);
    return err;
  }
  return 0;
}

namespace {

bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Opens a regular file only: a fifo, socket or device under a file's name
// is refused (access denied) instead of blocking the run or truncating a
// device. The open does not wait; waiting is put back afterwards.
int OpenRegular(const HeldFolder& folder, const std::string& name, int flags) {
  if (flags & O_TRUNC) {
    struct stat st;
    if (Calls().fstatat(folder.fd, name.c_str(), &st,
                        (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
      if (errno != ENOENT) return -1;
    } else if (!S_ISREG(st.st_mode)) {
      errno = EACCES;
      return -1;
    }
  }
  const int fd = OpenAt(folder.fd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (Calls().fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  // The open's own status flags are known: none but the one cleared here
  // is among those that F_SETFL sets.
  ::fcntl(fd, F_SETFL, flags & ~(O_NONBLOCK | O_ACCMODE | O_TRUNC));
  return fd;
}

// Before the machine opens a file to write it: the read leases it holds on
// that file itself (kept since its last read, or held by a handle that
// reads it) go first. An open that writes breaks every lease on the file;
// one that does not wait fails outright, and one that waits breaks the
// machine's own lease, which would then tell of a writer that is none.
void DropOwnLeases(HostDos::Impl& machine, const struct stat& st) {
  const auto dev = static_cast<uint64_t>(st.st_dev);
  const auto ino = static_cast<uint64_t>(st.st_ino);
  if (machine.lingering.fd >= 0 && machine.lingering.dev == dev && machine.lingering.ino == ino) {
    machine.DropLingering();
  }
  for (auto& [handle, file] : machine.files) {
    struct stat open;
    if (!file.leased || Calls().fstat(file.fd, &open) != 0) continue;
    if (static_cast<uint64_t>(open.st_dev) == dev && static_cast<uint64_t>(open.st_ino) == ino) {
      ReleaseLease(file.fd);
      file.leased = false;
    }
  }
}

char DriveLetter(uint8_t drive, char current) {
  return drive == 0 ? current : static_cast<char>('A' + drive - 1);
}

}  // namespace

HostDos::HostDos(HostConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
  impl_->TakeArguments();
}

HostDos::~HostDos() {
  Impl& machine = *impl_;
  // The end of the process: what the machine made and still holds back is
  // published (an empty list file stands after a stop, as any other would).
  for (auto& [handle, file] : machine.files) {
    if (file.made == nullptr && file.fd >= 0) ::close(file.fd);
  }
  machine.files.clear();
  machine.PublishAll();
  for (auto& [fd, body] : machine.bodies) {
    if (!body.hidden.empty()) Calls().unlinkat(body.folder->fd, body.hidden.c_str(), 0);
    ::close(fd);
  }
  machine.DropLingering();
  // Records of copies whose sources are not yet deleted stay for the next
  // run to settle.
  for (const Impl::Pending& record : machine.pending) ::close(record.fd);
  machine.pending.clear();
  machine.LetHoldsGo();
  // The lines for the host's error stream, now that the screen has been
  // given back (the machine ends after the display and the keyboard).
  for (const std::string& told : machine.told) {
    // Nothing of a file name may drive the terminal or forge a line.
    const std::string line = HostLineForTerminal(told) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
}

void HostDos::AttachConsole(CharDevice* console) { impl_->console = console; }
void HostDos::AttachPrinter(CharDevice* printer) { impl_->printer = printer; }
void HostDos::AttachPlainOutput(CharDevice* plain) { impl_->plain_output = plain; }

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
  if (drive > 26 || !machine.paths.HasDrive(letter)) {
    machine.DriveFailed(letter, {},
                        std::string("no host folder is mapped to it (TARNWICK_DRIVE_") + letter +
                            "=/host/folder maps one)");
    return FreeSpace{};
  }
  // The figures are read once per drive; a drive whose folder cannot be
  // read is asked again next time.
  auto known = machine.space.find(letter);
  if (known != machine.space.end()) return known->second;
  struct statvfs v;
  if (::statvfs(machine.paths.DriveFolder(letter)->c_str(), &v) != 0) {
    machine.DriveFailed(letter, *machine.paths.DriveFolder(letter), Impl::ReasonOfErrno(errno));
    return FreeSpace{};
  }
  // Clusters of 32 KiB, counted up to what a 16-bit word holds.
  constexpr uint64_t kCluster = 64 * 512;
  const uint64_t block = v.f_frsize ? v.f_frsize : v.f_bsize;
  FreeSpace space;
  space.sectors_per_cluster = 64;
  space.bytes_per_sector = 512;
  space.free_clusters =
      static_cast<uint16_t>(std::min<uint64_t>(uint64_t{v.f_bavail} * block / kCluster, 0xFFFE));
  space.total_clusters =
      static_cast<uint16_t>(std::min<uint64_t>(uint64_t{v.f_blocks} * block / kCluster, 0xFFFE));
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
    // A folder on the way the host could not look at is its error, not a
    // working folder on no drive.
    if (const int err = TakeLookError(); err != 0 && err != ENOTDIR) {
      machine.Begin("read the current folder of", machine.config.working_directory, true);
      return machine.FailErrno(err);
    }
    return machine.Fail(kInvalidDrive);
  }
  return Status::Ok();
}

Status HostDos::create(const std::string& path, uint8_t attribute, Handle& handle) {
  return Create(path, attribute, false, handle);
}

Status HostDos::create_new(const std::string& path, uint8_t attribute, Handle& handle) {
  return Create(path, attribute, true, handle);
}

Status HostDos::Create(const std::string& path, uint8_t attribute, bool only_new, Handle& handle) {
  Impl& machine = *impl_;
  machine.Begin("create", path);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(path, place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard) return machine.Fail(kPathNotFound);
  HeldFolder& folder = *place.folder;

  // A file the machine made and holds back is cut to nothing and opened
  // again.
  if (NewFile* made = machine.MadeAt(place)) {
    if (only_new) return machine.Fail(kFileExists);
    if (made->body >= 0 && Calls().ftruncate(static_cast<int>(made->body), 0) != 0) {
      return machine.FailErrno(errno);
    }
    NewFiles::Opened(*made);
    handle = machine.NextHandle();
    machine.files[handle] =
        HostFile{-1, made, kReadWrite, place.drive, &folder, place.form, 0, true, false, path};
    return Status::Ok();
  }
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);

  // A file that stands there is cut to nothing in place, never through a
  // link under its name.
  if (!place.host_name.empty()) {
    if (only_new) return machine.Fail(kFileExists);
    const struct stat& st = place.entry;
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) || ReadOnlyMode(st.st_mode)) {
      return machine.Fail(kAccessDenied);
    }
    DropOwnLeases(machine, st);
    const int fd = OpenRegular(folder, place.host_name, O_RDWR | O_TRUNC | O_NOFOLLOW);
    if (fd >= 0) {
      handle = machine.NextHandle();
      machine.files[handle] =
          HostFile{fd, nullptr, kReadWrite, place.drive, &folder, place.host_name,
                   0,  true,    false,      path};
      return Status::Ok();
    }
    if (errno != ENOENT) return machine.FailErrno(errno == ELOOP ? EACCES : errno);
  }

  // A new file: invisible on the host until it is whole. The first in a
  // folder shows that the folder takes new files at all.
  if (const Status can = machine.CheckMaking(folder); !can.ok()) return can;
  NewFile& made =
      machine.made.Create(FolderToken(&folder), place.form, path, attribute, Nanos(NowOnHost()));
  made.named_body = only_new;
  handle = machine.NextHandle();
  machine.files[handle] =
      HostFile{-1, &made, kReadWrite, place.drive, &folder, place.form, 0, true, false, path};
  return Status::Ok();
}

Status HostDos::open(const std::string& path, uint8_t access, Handle& handle) {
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
        HostFile{-1, made, access, place.drive, place.folder, place.form, 0, true, false, path};
    return Status::Ok();
  }
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  // Never written through a link: an open that may write takes the name
  // itself or nothing. One for reading goes where a link leads.
  struct stat st = place.entry;
  if (S_ISLNK(st.st_mode)) {
    if (access != kRead) return machine.Fail(kAccessDenied);
    if (Calls().fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0) {
      return machine.FailErrno(errno);
    }
  }
  if (S_ISDIR(st.st_mode)) return machine.Fail(kAccessDenied);
  // Read-only is kept by the machine itself: root is not held back by the
  // permission bits.
  if (access != kRead && ReadOnlyMode(st.st_mode)) return machine.Fail(kAccessDenied);
  // A file opened to read (and perhaps to write) is opened for reading only,
  // so that a read lease can tell whether another process writes it; it is
  // opened for writing at its first write.
  const int flags =
      access == kWrite ? O_WRONLY | O_NOFOLLOW : O_RDONLY | (access == kRead ? 0 : O_NOFOLLOW);
  if (access == kWrite) DropOwnLeases(machine, st);
  const int fd = OpenRegular(*place.folder, place.host_name, flags);
  if (fd < 0) return machine.FailErrno(errno == ELOOP ? EACCES : errno);
  HostFile file{fd, nullptr,          access, place.drive, place.folder, place.host_name,
                0,  access == kWrite, false,  path};
  if (access != kWrite) {
    const Lease lease = TakeReadLease(fd);
    if (lease == Lease::kWriter) {
      struct stat opened;
      if (Calls().fstat(fd, &opened) != 0 || !machine.OwnWriter(opened.st_dev, opened.st_ino)) {
        ::close(fd);
        return machine.SharingViolation();
      }
    }
    file.leased = lease == Lease::kHeld;
  }
  handle = machine.NextHandle();
  machine.files[handle] = file;
  return Status::Ok();
}

Status HostDos::close(Handle handle) {
  Impl& machine = *impl_;
  machine.Begin("close", handle, false);
  if (handle <= kStdPrn) {
    if (handle == 3 || machine.std_closed[handle]) return machine.Fail(kInvalidHandle);
    machine.std_closed[handle] = true;
    return Status::Ok();
  }
  HostFile* open_file = machine.File(handle);
  if (!open_file) return machine.Fail(kInvalidHandle);
  const HostFile file = *open_file;
  // The record of a failure names the file by its path, not the handle,
  // which goes now.
  machine.failure_record.NameByPath(file.made ? file.made->path : file.dos_path);
  machine.files.erase(handle);

  if (file.made) {
    NewFile& made = *file.made;
    struct stat st {};
    if (made.body >= 0) Calls().fstat(static_cast<int>(made.body), &st);
    switch (machine.made.Closed(made, static_cast<uint64_t>(st.st_size))) {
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

  if (file.leased) {
    // The lease stays with the descriptor until the file is deleted (the
    // source of a copy) or another file is read under a lease.
    struct stat st;
    if (Calls().fstat(file.fd, &st) == 0) {
      machine.DropLingering();
      machine.lingering = Impl::Lingering{file.fd, st.st_dev, st.st_ino, file.folder, file.name};
      return Status::Ok();
    }
  }
  if (::close(file.fd) != 0 && errno != EINTR) {
    const int err = errno;
    const MappedError mapped = MapErrno(err);
    machine.last_error = mapped.extended;
    machine.Record(Impl::ReasonOfErrno(err));
    if (mapped.short_write) return Status::Critical(kCritWriteFault);
    return mapped.status;
  }
  return Status::Ok();
}

Status HostDos::discard(Handle handle) {
  Impl& machine = *impl_;
  HostFile* open_file = machine.File(handle);
  // A made file not yet published loses its name for the program first, so
  // that the close forgets it and its body instead of publishing it (the
  // record stays while this handle is open).
  if (open_file && open_file->made && !open_file->made->published) {
    machine.made.Removed(*open_file->made);
  }
  return close(handle);
}

Status HostDos::read(Handle handle, void* buffer, size_t count, size_t& done) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) machine.Begin("read", handle);
  done = 0;
  char* bytes = static_cast<char*>(buffer);
  if (handle <= kStdErr && !machine.std_closed[handle]) {
    while (done < count) {
      const ssize_t n = ::read(handle, bytes + done, std::min<size_t>(count - done, SSIZE_MAX));
      if (n < 0) {
        if (errno == EINTR) continue;
        if (done) break;
        return machine.FailErrno(errno);
      }
      // A device gives what it has.
      done = static_cast<size_t>(n);
      break;
    }
    return Status::Ok();
  }
  HostFile* file = machine.File(handle);
  if (!file) {
    return machine.Fail(handle == kStdPrn && !machine.std_closed[kStdPrn] ? kAccessDenied
                                                                          : kInvalidHandle);
  }
  if (file->access == kWrite) return machine.Fail(kAccessDenied);
  // Another process opened the file for writing while it was read: the
  // machine gives the move up rather than carry on with a file in flux.
  if (file->leased && LeaseBroken(file->fd)) return machine.SharingViolation();
  const int fd = machine.Descriptor(*file);
  if (fd < 0) return Status::Ok();  // a made file with no byte yet
  // A disk read stops only at the end.
  while (done < count) {
    const ssize_t n = Calls().pread(fd, bytes + done, std::min<size_t>(count - done, SSIZE_MAX),
                                    static_cast<off_t>(file->position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) break;
      return machine.FailErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  file->position += done;
  return Status::Ok();
}

namespace {

// The handle's descriptor made ready for writing: a made file gets its body
// at its first byte; an opened file is opened for writing now, its lease let
// go first (the machine's own open would break it), and the name must still
// stand for the file the handle reads.
Status ReadyToWrite(HostDos::Impl& machine, HostFile& file) {
  if (file.made) return machine.MakeBody(*file.made);
  if (file.writable) return Status::Ok();
  struct stat was;
  if (Calls().fstat(file.fd, &was) != 0) return machine.FailErrno(errno);
  if (file.leased) {
    if (LeaseBroken(file.fd)) return machine.SharingViolation();
    ReleaseLease(file.fd);
    file.leased = false;
  }
  DropOwnLeases(machine, was);
  const int fd =
      OpenAt(file.folder->fd, file.name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return machine.FailErrno(errno == ELOOP ? EACCES : errno);
  struct stat now;
  if (Calls().fstat(fd, &now) != 0) {
    const int err = errno;
    ::close(fd);
    return machine.FailErrno(err);
  }
  if (now.st_dev != was.st_dev || now.st_ino != was.st_ino) {
    ::close(fd);
    return machine.Fail(kAccessDenied);
  }
  ::close(file.fd);
  file.fd = fd;
  file.writable = true;
  return Status::Ok();
}

}  // namespace

Status HostDos::write(Handle handle, const void* buffer, size_t count, size_t& done) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) machine.Begin("write to", handle);
  done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  if (handle <= kStdPrn && handle != 3 && !machine.std_closed[handle]) {
    CharDevice* device = handle == kStdOut && machine.console ? machine.console
                         : handle == kStdOut                  ? machine.plain_output
                         : handle == kStdPrn                  ? machine.printer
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
    // DOS cuts (or stretches) the file at the pointer. A made file with no
    // byte and the pointer at 0 stays as it is.
    if (file->made && file->made->body < 0 && file->position == 0) return Status::Ok();
    if (const Status ready = ReadyToWrite(machine, *file); !ready.ok()) return ready;
    if (Calls().ftruncate(machine.Descriptor(*file), static_cast<off_t>(file->position)) != 0) {
      return machine.FailErrno(errno);
    }
    return Status::Ok();
  }
  if (const Status ready = ReadyToWrite(machine, *file); !ready.ok()) return ready;
  const int fd = machine.Descriptor(*file);
  while (done < count) {
    const ssize_t n = Calls().pwrite(fd, bytes + done, std::min<size_t>(count - done, SSIZE_MAX),
                                     static_cast<off_t>(file->position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      const MappedError mapped = MapErrno(err);
      if (mapped.short_write) {
        // A short write, which the program meets as a full disk: the
        // record says why.
        machine.Record(Impl::ReasonOfErrno(err));
        break;
      }
      file->position += done;
      done = 0;
      return machine.FailErrno(err);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  file->position += done;
  return Status::Ok();
}

Status HostDos::seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  Impl& machine = *impl_;
  if (handle > kStdPrn) machine.Begin("seek in", handle);
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (origin > kFromEnd) return machine.Fail(kInvalidFunction);
  int64_t base = 0;
  if (origin == kFromCurrent) {
    base = static_cast<int64_t>(file->position);
  } else if (origin == kFromEnd) {
    const int fd = machine.Descriptor(*file);
    struct stat st {};
    if (fd >= 0 && Calls().fstat(fd, &st) != 0) return machine.FailErrno(errno);
    base = st.st_size;
  }
  const int64_t at = base + offset;
  if (at < 0 || at > 0xFFFFFFFFll) return machine.Fail(kInvalidFunction);
  file->position = static_cast<uint64_t>(at);
  position = static_cast<uint32_t>(at);
  return Status::Ok();
}

namespace {

// The descriptor that shows whether another process writes the file under
// `name`: the lingering one of the file last read under a lease (whose
// broken lease says so), or one opened now under a lease of its own. -1 and
// `writer` false when there is no answer; `writer` true when another
// process writes it. `own` tells whether the descriptor is the caller's to
// close.
int WriterCheck(HostDos::Impl& machine, const HeldFolder& folder, const std::string& name,
                const struct stat& entry, bool& writer, bool& own) {
  writer = false;
  own = false;
  if (machine.lingering.fd >= 0 && machine.lingering.dev == static_cast<uint64_t>(entry.st_dev) &&
      machine.lingering.ino == static_cast<uint64_t>(entry.st_ino)) {
    writer = LeaseBroken(machine.lingering.fd);
    return machine.lingering.fd;
  }
  const int fd =
      OpenAt(folder.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  own = true;
  if (TakeReadLease(fd) == Lease::kWriter &&
      !machine.OwnWriter(static_cast<uint64_t>(entry.st_dev),
                         static_cast<uint64_t>(entry.st_ino))) {
    writer = true;
  }
  return fd;
}

}  // namespace

namespace {

// An empty file in the way goes only while it is still the empty file that
// was seen, with nobody writing it: the host has no delete of
// a name only if it still names a given file, so the file is first moved
// aside under a name of the machine's own (never replacing), checked there,
// and only then unlinked. One that changed meanwhile is put back; where its
// name was taken again meanwhile, it stays under the aside name and the
// delete fails with "file exists", so nothing of another's is ever lost.
// (A second name of the file, a hard link, keeps it: removing this one
// loses nothing; a FUSE folder's cached link count could not be trusted.)
Status RemoveEmpty(HostDos::Impl& machine, const Place& place) {
  HeldFolder& folder = *place.folder;
  const std::string aside = AsideName(machine.run, ++machine.hidden_count);
  if (const int err = RenameNoReplace(folder, place.host_name, folder, aside)) {
    return machine.FailErrno(err);
  }
  machine.paths.cache().Removed(folder, place.host_name);
  struct stat st;
  bool same = Calls().fstatat(folder.fd, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISREG(st.st_mode) && st.st_dev == place.entry.st_dev &&
              st.st_ino == place.entry.st_ino && st.st_size == 0;
  if (same) {
    bool writer = false;
    bool own = false;
    const int check = WriterCheck(machine, folder, aside, st, writer, own);
    if (own) ::close(check);
    same = !writer;
  }
  if (same) {
    if (Calls().unlinkat(folder.fd, aside.c_str(), 0) == 0) return Status::Ok();
    const int err = errno;
    RenameNoReplace(folder, aside, folder, place.host_name);
    machine.paths.cache().Added(folder, place.host_name);
    return machine.FailErrno(err);
  }
  const int back = RenameNoReplace(folder, aside, folder, place.host_name);
  if (back == 0) machine.paths.cache().Added(folder, place.host_name);
  if (back == EEXIST) return machine.Fail(kAccessDenied, kExtFileExists);
  if (back != 0) return machine.FailErrno(back);
  // Someone else's file now: it stays, and is no empty file to remove.
  return machine.Fail(kAccessDenied, kExtFileExists);
}

}  // namespace

Status HostDos::remove(const std::string& path) {
  Impl& machine = *impl_;
  const bool checked = !machine.just_checked.empty() && machine.just_checked == path;
  machine.just_checked.clear();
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
  const struct stat& st = place.entry;
  if (S_ISDIR(st.st_mode)) return machine.Fail(kAccessDenied);
  if (!S_ISLNK(st.st_mode) && ReadOnlyMode(st.st_mode)) return machine.Fail(kAccessDenied);

  // The name of the file the machine read last now stands for another
  // file: another process has put it in that one's place (a rename over
  // it) since the read, and it is not the file to delete.
  if (machine.lingering.fd >= 0 && machine.lingering.folder == place.folder &&
      machine.lingering.name == place.host_name &&
      (machine.lingering.dev != static_cast<uint64_t>(st.st_dev) ||
       machine.lingering.ino != static_cast<uint64_t>(st.st_ino))) {
    return machine.SharingViolation();
  }

  // A name changes on the host: nothing the machine holds back may be lost
  // or seen missing because of it.
  if (const Status published = machine.PublishAll(); !published.ok()) return published;

  // A file another process writes (or began to write while the machine read
  // it) is not deleted; the descriptor that tells so holds the lease until
  // the name is gone. A link goes as itself.
  bool writer = false;
  bool own = false;
  const int check = S_ISLNK(st.st_mode)
                        ? -1
                        : WriterCheck(machine, *place.folder, place.host_name, st, writer, own);
  if (writer) {
    if (own) ::close(check);
    return machine.SharingViolation();
  }
  HeldFolder* folder = place.folder;
  if (!machine.paths.StillHeld(*folder)) {
    if (own) ::close(check);
    return machine.Fail(kFileNotFound);
  }
  // An empty file whose identity the caller has just checked (the source
  // of a move) is the file meant; any other goes the careful way.
  if (S_ISREG(st.st_mode) && st.st_size == 0 && !checked) {
    if (own) ::close(check);
    const Status removed = RemoveEmpty(machine, place);
    if (check >= 0 && !own && removed.ok()) machine.DropLingering();
    if (removed.ok()) machine.FileDeleted(st.st_dev, st.st_ino, *folder);
    return removed;
  }
  const int removed = Calls().unlinkat(folder->fd, place.host_name.c_str(), 0);
  const int err = errno;
  if (own) ::close(check);
  if (check >= 0 && !own) machine.DropLingering();
  if (removed != 0) return machine.FailErrno(err);
  machine.paths.cache().Removed(*folder, place.host_name);
  machine.FileDeleted(st.st_dev, st.st_ino, *folder);
  return Status::Ok();
}

Status HostDos::rename(const std::string& old_path, const std::string& new_path) {
  Impl& machine = *impl_;
  machine.Begin("rename", old_path, true, new_path);
  // A name changes on the host: whatever the machine holds back is
  // published first.
  if (const Status published = machine.PublishAll(); !published.ok()) return published;
  // A folder renamed or replaced since it was resolved is resolved afresh
  // once, so that neither a file meant for its successor lands in it nor one
  // is taken out of it.
  for (int attempt = 0;; ++attempt) {
    Place from;
    Place to;
    CallStamps stamps;
    if (const uint16_t code = machine.paths.Resolve(old_path, from, stamps))
      return machine.Fail(code);
    if (const uint16_t code = machine.paths.Resolve(new_path, to, stamps))
      return machine.Fail(code);
    if (from.drive != to.drive) return machine.Fail(kNotSameDevice);
    if (from.form.empty() || from.wildcard || from.host_name.empty()) {
      return machine.Fail(kFileNotFound);
    }
    if (to.form.empty() || to.wildcard) return machine.Fail(kPathNotFound);
    // DOS never renames onto an existing name, whatever its case on the host.
    if (!to.host_name.empty() || machine.MadeAt(to)) return machine.Fail(kAccessDenied);
    const bool held = machine.paths.StillHeld(*from.folder) && machine.paths.StillHeld(*to.folder);
    if (!held) {
      if (attempt == 0) continue;
      return machine.Fail(kPathNotFound);
    }
    // A file another process writes is not yet a mail: it is not moved.
    bool writer = false;
    bool own = false;
    const int check =
        S_ISLNK(from.entry.st_mode)
            ? -1
            : WriterCheck(machine, *from.folder, from.host_name, from.entry, writer, own);
    int err = 0;
    if (!writer) err = RenameNoReplace(*from.folder, from.host_name, *to.folder, to.form);
    if (own) ::close(check);
    if (writer) return machine.SharingViolation();
    if (err != 0) {
      if (err == EEXIST) return machine.Fail(kAccessDenied);
      if (err == ENOENT) {
        struct stat st;
        return machine.Fail(
            Calls().fstatat(from.folder->fd, from.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
                ? kFileNotFound
                : kPathNotFound);
      }
      return machine.FailErrno(err);
    }
    machine.paths.cache().Removed(*from.folder, from.host_name);
    machine.paths.cache().Added(*to.folder, to.form);
    return Status::Ok();
  }
}

namespace {

// What a made file looks like to a search: its body's entry, or an empty
// ordinary file of its creation time while it has none.
struct stat MadeEntry(const NewFile& file) {
  struct stat st {};
  if (file.body >= 0 && Calls().fstat(static_cast<int>(file.body), &st) == 0) return st;
  st.st_mode = S_IFREG | ((file.attribute & kAttrReadOnly) ? 0444 : 0644);
  const int64_t ns = file.time_set ? file.time_ns : file.created_ns;
  st.st_mtim.tv_sec = ns / 1'000'000'000;
  st.st_mtim.tv_nsec = ns % 1'000'000'000;
  return st;
}

void Fill(FindArea& area, const std::string& form, const struct stat& st) {
  const bool dir = S_ISDIR(st.st_mode);
  area.name = form;
  area.attribute = static_cast<uint8_t>((dir ? kAttrDirectory : kAttrArchive) |
                                        (ReadOnlyMode(st.st_mode) ? kAttrReadOnly : 0));
  area.size =
      static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
  PackHostTime(st.st_mtim, area.time, area.date);
}

// Fills the transfer area with the next match after the search's last one
// (none yet: the first). False when there is none. The files the machine
// made in the folder are among the matches, as if they stood there. `first`
// is the search's own path as the call just resolved it, whose stamp and
// lstat serve again.
bool NextMatch(HostDos::Impl& machine, Search& search, FindArea& area,
               const Place* first = nullptr) {
  const DirStamp* stamp = first && first->stamp ? &*first->stamp : nullptr;
  const DirCache::Listing* listing = machine.paths.cache().Get(*search.folder, stamp);
  if (!listing) return false;
  // The next made file that matches.
  const NewFile* made = nullptr;
  for (const NewFile* file : machine.made.InFolder(FolderToken(search.folder))) {
    if (file->name > search.last && MatchDosPattern(search.pattern, file->name)) {
      made = file;
      break;
    }
  }
  // Every match begins with the pattern's text before its first wildcard or
  // dot, so only that stretch of the sorted listing is looked at: a search
  // for one name in a folder of 100,000 costs a lookup, not a scan.
  const std::string prefix = search.pattern.substr(0, search.pattern.find_first_of("*?."));
  auto it = search.last.empty() || search.last < prefix ? listing->lower_bound(prefix)
                                                        : listing->upper_bound(search.last);
  for (; it != listing->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string& form = it->first;
    if (made && made->name <= form) break;
    if (!MatchDosPattern(search.pattern, form)) continue;
    const std::string& host = DirCache::Chosen(form, it->second);
    struct stat st;
    if (first && !first->host_name.empty() && host == first->host_name) {
      st = first->entry;
    } else if (Calls().fstatat(search.folder->fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    const bool dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(dir && (search.attribute & kAttrDirectory))) continue;
    Fill(area, form, st);
    search.last = form;
    return true;
  }
  if (!made) return false;
  Fill(area, made->name, MadeEntry(*made));
  search.last = made->name;
  return true;
}

constexpr size_t kMaxSearches = 64;

}  // namespace

Status HostDos::find_first(const std::string& filespec, uint8_t attribute, FindArea& area) {
  Impl& machine = *impl_;
  machine.Begin("look for", filespec);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(filespec, place))
    return machine.Fail(code);
  if (place.form.empty()) return machine.Fail(kFileNotFound);
  Search search{place.folder, place.form, {}, attribute};
  // The machine's own made file under the very name shadows whatever the
  // host holds: no listing is needed.
  if (const NewFile* made = machine.MadeAt(place)) {
    Fill(area, made->name, MadeEntry(*made));
    search.last = made->name;
  } else if (const uint16_t code = machine.paths.LookUp(place)) {
    return machine.Fail(code);
  } else if (!NextMatch(machine, search, area, &place)) {
    // A folder whose stamp was just read is there.
    struct stat st;
    if (!place.stamp && Calls().fstat(place.folder->fd, &st) != 0)
      return machine.Fail(kPathNotFound);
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
  machine.Begin("look further for", "");
  auto it = machine.searches.find(area.search);
  if (it == machine.searches.end()) return machine.Fail(kNoMoreFiles);
  if (!NextMatch(machine, it->second, area)) {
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
  if (Calls().fstat(handle, &st) != 0) return machine.FailErrno(errno);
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
    } else if (handle == kStdOut && ::isatty(handle)) {
      // A terminal without the display: plain lines a person reads.
      info |= kDevTerminal;
    }
  }
  return Status::Ok();
}

uint16_t HostDos::extended_error() { return impl_->last_error; }

Status HostDos::get_file_time(Handle handle, uint16_t& time, uint16_t& date) {
  Impl& machine = *impl_;
  machine.Begin("read the date of", handle);
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  struct stat st;
  if (file->made && file->made->body < 0) {
    st = MadeEntry(*file->made);
  } else if (Calls().fstat(machine.Descriptor(*file), &st) != 0) {
    return machine.FailErrno(errno);
  }
  PackHostTime(st.st_mtim, time, date);
  machine.time_carry.Got(handle, time, date, st.st_mtim);
  return Status::Ok();
}

Status HostDos::set_file_time(Handle handle, uint16_t time, uint16_t date) {
  Impl& machine = *impl_;
  machine.Begin("set the date of", handle);
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  // The words of another handle's file give this one its exact stamp.
  if (!machine.time_carry.ExactFor(handle, time, date, times[1]) &&
      !UnpackHostTime(time, date, times[1])) {
    return machine.Fail(kInvalidFunction);
  }
  if (file->made && file->made->body < 0) {
    // Kept for the body, which gets it when it is made.
    file->made->time_set = true;
    file->made->time_ns = Nanos(times[1]);
    return Status::Ok();
  }
  if (const int err = SetModifiedTime(machine.Descriptor(*file), times[1])) {
    return machine.FailErrno(err);
  }
  return Status::Ok();
}

void HostDos::reset_disk() {
  // The machine keeps no buffers of its own; the host's are flushed by
  // commit where it matters.
}

Status HostDos::commit(Handle handle) {
  Impl& machine = *impl_;
  machine.Begin("write out", handle);
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  // A made file (empty or not: the copy of an empty source is a mail) is
  // flushed whole under no name first, then published, then its folder is
  // flushed: neither a kill nor a power cut leaves a short or empty file
  // under its name. It costs a second journal commit against publishing
  // first.
  HeldFolder* folder = file->folder;
  if (file->made && !file->made->published) {
    if (const Status made = machine.MakeBody(*file->made); !made.ok()) return made;
    if (Calls().fsync(machine.Descriptor(*file)) != 0) return machine.FailErrno(errno);
    if (const Status published = machine.Publish(*file->made); !published.ok()) return published;
    folder = machine.bodies[static_cast<int>(file->made->body)].folder;
  } else {
    if (file->made) folder = machine.bodies[static_cast<int>(file->made->body)].folder;
    if (Calls().fsync(machine.Descriptor(*file)) != 0) return machine.FailErrno(errno);
  }
  // The folder too, so that the new entry survives a crash. A folder that
  // cannot be flushed on its own (EINVAL) keeps its entries with the file.
  if (Calls().fsync(folder->fd) != 0 && errno != EINVAL) return machine.FailErrno(errno);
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
  machine.Begin("identify", handle);
  HostFile* file = machine.File(handle);
  if (!file) return machine.Fail(kInvalidHandle);
  if (file->made && file->made->body < 0) {
    identity = IdentityOf(MadeEntry(*file->made));
    return Status::Ok();
  }
  struct stat st;
  if (Calls().fstat(machine.Descriptor(*file), &st) != 0) return machine.FailErrno(errno);
  identity = IdentityOf(st);
  return Status::Ok();
}

Status HostDos::same_file(const std::string& path, const FileIdentity& identity, bool& same) {
  Impl& machine = *impl_;
  machine.Begin("check", path);
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  same = false;
  if (place.host_name.empty() || place.wildcard || !S_ISREG(place.entry.st_mode))
    return Status::Ok();
  // The file read under a lease that another process has opened for writing
  // since is no longer the file that was read, whatever its times say yet.
  for (const auto& [handle, file] : machine.files) {
    if (file.leased && LeaseBroken(file.fd)) {
      struct stat st;
      if (Calls().fstat(file.fd, &st) == 0 && static_cast<uint64_t>(st.st_ino) == identity.inode &&
          static_cast<uint64_t>(st.st_dev) == identity.device) {
        return machine.SharingViolation();
      }
    }
  }
  if (machine.lingering.fd >= 0 && machine.lingering.ino == identity.inode &&
      machine.lingering.dev == identity.device && LeaseBroken(machine.lingering.fd)) {
    return machine.SharingViolation();
  }
  same = IdentityOf(place.entry) == identity;
  if (same) machine.just_checked = path;
  return Status::Ok();
}

namespace {

// The inode flags that keep a file or a folder's entries as they are.
bool Unchangeable(int fd) {
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// Why the file under `place` could not be deleted by this process; empty
// when nothing the host can tell stands in the way.
std::string WhyUndeletable(const Place& place) {
  const struct stat& st = place.entry;
  if (!S_ISLNK(st.st_mode) && ReadOnlyMode(st.st_mode)) return "the file is read-only";
  const int folder = place.folder->fd;
  struct statvfs v;
  if (::fstatvfs(folder, &v) == 0 && (v.f_flag & ST_RDONLY)) {
    return "it lies on a file system mounted read-only";
  }
  if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return "this user may not change its folder";
  }
  struct stat dir;
  const uid_t me = ::geteuid();
  if (Calls().fstat(folder, &dir) == 0 && (dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me &&
      dir.st_uid != me) {
    return "its folder is sticky and the file is another user's";
  }
  if (Unchangeable(folder)) return "its folder is immutable or append-only";
  if (S_ISREG(st.st_mode)) {
    const int fd = OpenAt(folder, place.host_name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      const bool fixed = Unchangeable(fd);
      ::close(fd);
      if (fixed) return "the file is immutable or append-only";
    }
  }
  return {};
}

}  // namespace

Status HostDos::deletable(const std::string& path) {
  Impl& machine = *impl_;
  machine.Begin("delete", path);
  Place place;
  if (const uint16_t code = machine.paths.ResolveFolderOf(path, place)) return machine.Fail(code);
  if (machine.MadeAt(place)) return Status::Ok();
  if (const uint16_t code = machine.paths.LookUp(place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  const std::string why = WhyUndeletable(place);
  if (why.empty()) return Status::Ok();
  machine.last_error = kAccessDenied;
  machine.Record(why + ", so it could not be deleted after its copy; nothing was copied");
  return Status::Fail(kAccessDenied);
}

Status HostDos::same_folder(const std::string& a, const std::string& b, bool& same) {
  Impl& machine = *impl_;
  HeldFolder* first = nullptr;
  HeldFolder* second = nullptr;
  char drive = 0;
  if (const uint16_t code = machine.paths.ResolveFolder(a, first, drive)) return machine.Fail(code);
  if (const uint16_t code = machine.paths.ResolveFolder(b, second, drive))
    return machine.Fail(code);
  same = first->dev == second->dev && first->ino == second->ino;
  return Status::Ok();
}

Date HostDos::get_date() { return HostToday(); }
Time HostDos::get_time() { return HostNow(); }
std::vector<std::string> HostDos::environment() { return impl_->config.environment; }
std::string HostDos::command_tail() { return impl_->config.command_tail; }
std::string HostDos::argument_refusal() { return impl_->argument_refusal; }

}  // namespace dos::host
