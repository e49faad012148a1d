// The file primitives of the POSIX host under the machine written once:
// every call made relative to the held folder it concerns, regular files
// only and never written through a link, read leases that tell whether
// another process writes a file, renames and deletes that never take
// another's file.
#include "dos/host/host_dos.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "dos/drive_dos_calls.h"
#include "dos/hidden_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_errors.h"
#include "dos/host/host_lease.h"
#include "dos/host/host_time.h"
#include "dos/plain_text.h"

namespace dos {
template class DriveDos<host::HostDos, host::PosixTypes>;
}  // namespace dos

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

timespec TimespecOf(int64_t ns) {
  timespec t;
  t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return t;
}

FileIdentity IdentityOfStat(const struct stat& st);

// Opens a regular file only: a fifo, socket or device under a file's name
// is refused (access denied) instead of blocking the run or truncating a
// device. The open does not wait; waiting is put back afterwards. The
// inode opened goes into `file`. With `lease`, a read lease is tried before
// the stat, so that what the stat saw holds while the lease does.
int OpenRegular(const HeldFolder& folder, const std::string& name, int flags, HostFile& file,
                Lease* lease = nullptr) {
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
  if (lease) *lease = TakeReadLease(fd);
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
  file.dev = static_cast<uint64_t>(st.st_dev);
  file.ino = static_cast<uint64_t>(st.st_ino);
  file.seen.reset();
  if (lease && *lease == Lease::kHeld) file.seen = IdentityOfStat(st);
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
void DropOwnLeases(HostDos& machine, const struct stat& st) {
  const auto dev = static_cast<uint64_t>(st.st_dev);
  const auto ino = static_cast<uint64_t>(st.st_ino);
  if (machine.lingering.fd >= 0 && machine.lingering.dev == dev && machine.lingering.ino == ino) {
    machine.DropLingering();
  }
  for (auto& [handle, file] : machine.files) {
    if (file.leased && file.dev == dev && file.ino == ino) {
      ReleaseLease(file.fd);
      file.leased = false;
    }
  }
}

FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modified_ns = Nanos(st.st_mtim);
  identity.changed_ns = Nanos(st.st_ctim);
  return identity;
}

DriveEntry EntryOfStat(const struct stat& st) {
  DriveEntry entry;
  entry.kind = S_ISREG(st.st_mode)   ? DriveEntry::kFile
               : S_ISDIR(st.st_mode) ? DriveEntry::kDirectory
                                     : DriveEntry::kOther;
  entry.read_only = ReadOnlyMode(st.st_mode);
  entry.size = static_cast<uint64_t>(st.st_size);
  entry.modified_ns = Nanos(st.st_mtim);
  return entry;
}

}  // namespace

HostDos::HostDos(HostConfig c)
    : config(std::move(c)), paths(config.drives, config.working_directory), run(ThisRun()) {
  euid = ::geteuid();
  TakeArguments();
}

HostDos::~HostDos() {
  End();
  DropLingering();
  records.End();
  LetHoldsGo();
  // The lines for the host's error stream, now that the screen has been
  // given back (the machine ends after the display and the keyboard).
  for (const std::string& line : told) {
    // Nothing of a file name may drive the terminal or forge a line.
    const std::string text = HostLineForTerminal(line) + "\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
  }
}

// ---- The record of a failure ----

const CodeTexts HostDos::kCodeTexts{
    "No such file or directory", "No such file or directory", "Too many open files",
    "Permission denied (a folder, a link, a read-only file, or the name taken)",
    "Bad file descriptor"};

void HostDos::BeginCall() {
  ++calls_begun;
  TakeLookError();
}

std::optional<Status> HostDos::LookFailed(uint16_t code) {
  const int err = TakeLookError();
  if (!err) return std::nullopt;
  // A file that stands where a folder is meant is a path not found, said as
  // what it is.
  if (err != ENOTDIR) return FailErrno(err);
  last_error = code;
  Record("a folder of the path is a file, not a folder");
  return Status::Fail(code);
}

Status HostDos::FailErrno(int err) { return FailMapped(MapErrno(err), std::strerror(err)); }

std::string HostDos::HostPathOf(const HostFile& file) const {
  return file.folder ? JoinHost(file.folder->path, file.name) : std::string();
}

// ---- Drives and folders ----

std::string HostDos::NoDriveReason(char letter) const {
  return std::string("no host folder is mapped to it (TARNWICK_DRIVE_") + letter +
         "=/host/folder maps one)";
}

bool HostDos::DiskSpace(char letter, uint64_t& available, uint64_t& total) {
  const std::string& folder = *paths.DriveFolder(letter);
  struct statvfs v;
  if (::statvfs(folder.c_str(), &v) != 0) {
    DriveFailed(letter, folder, std::strerror(errno));
    return false;
  }
  const uint64_t block = v.f_frsize ? v.f_frsize : v.f_bsize;
  available = uint64_t{v.f_bavail} * block;
  total = uint64_t{v.f_blocks} * block;
  return true;
}

Status HostDos::CurrentDirectoryUnknown() {
  // A folder on the way the host could not look at is its error, not a
  // working folder on no drive.
  if (const int err = TakeLookError(); err != 0 && err != ENOTDIR) {
    Begin("read the current folder of", config.working_directory, true);
    return FailErrno(err);
  }
  return Fail(kInvalidDrive);
}

bool HostDos::FolderThere(const Place& place) {
  // A folder whose stamp was just read is there.
  struct stat st;
  return place.stamp || Calls().fstat(place.folder->fd, &st) == 0;
}

DriveEntry::Kind HostDos::KindOf(const Place& place) const { return EntryOfStat(place.entry).kind; }
bool HostDos::IsLink(const Place& place) const { return S_ISLNK(place.entry.st_mode); }
bool HostDos::ReadOnly(const Place& place) const { return ReadOnlyMode(place.entry.st_mode); }

// ---- Made files ----

Status HostDos::CutBody(NewFile& file) {
  if (Calls().ftruncate(static_cast<int>(file.body), 0) != 0) return FailErrno(errno);
  return Status::Ok();
}

uint64_t HostDos::BodySize(const NewFile& file) const {
  struct stat st {};
  Calls().fstat(static_cast<int>(file.body), &st);
  return static_cast<uint64_t>(st.st_size);
}

bool HostDos::BodyEntry(const NewFile& file, DriveEntry& entry) const {
  struct stat st;
  if (Calls().fstat(static_cast<int>(file.body), &st) != 0) return false;
  entry = EntryOfStat(st);
  return true;
}

// ---- Existing files ----

Status HostDos::CutExisting(Place& place, HostFile& file, bool& gone) {
  DropOwnLeases(*this, place.entry);
  const int fd = OpenRegular(*place.folder, place.host_name, O_RDWR | O_TRUNC | O_NOFOLLOW, file);
  if (fd < 0) {
    gone = errno == ENOENT;
    return gone ? Status::Ok() : FailErrno(errno == ELOOP ? EACCES : errno);
  }
  file.fd = fd;
  file.writable = true;
  return Status::Ok();
}

Status HostDos::OpenExisting(Place& place, uint8_t access, HostFile& file) {
  // An open for reading goes where a link leads.
  struct stat st = place.entry;
  if (S_ISLNK(st.st_mode) &&
      Calls().fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0) {
    return FailErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) return Fail(kAccessDenied);
  // A file opened to read (and perhaps to write) is opened for reading only,
  // so that a read lease can tell whether another process writes it; it is
  // opened for writing at its first write.
  const int flags =
      access == kWrite ? O_WRONLY | O_NOFOLLOW : O_RDONLY | (access == kRead ? 0 : O_NOFOLLOW);
  if (access == kWrite) DropOwnLeases(*this, st);
  Lease lease = Lease::kNoAnswer;
  const int fd =
      OpenRegular(*place.folder, place.host_name, flags, file, access != kWrite ? &lease : nullptr);
  if (fd < 0) return FailErrno(errno == ELOOP ? EACCES : errno);
  file.fd = fd;
  file.writable = access == kWrite;
  if (access != kWrite) {
    if (lease == Lease::kWriter) {
      if (!OwnWriter(file.dev, file.ino)) {
        ::close(fd);
        return SharingViolation();
      }
    }
    file.leased = lease == Lease::kHeld;
  }
  return Status::Ok();
}

Status HostDos::CloseFile(HostFile& file) {
  if (file.leased) {
    // The lease stays with the descriptor until the file is deleted (the
    // source of a copy) or another file is read under a lease.
    DropLingering();
    lingering = Lingering{file.fd, file.dev, file.ino, file.folder, file.name};
    return Status::Ok();
  }
  if (::close(file.fd) != 0 && errno != EINTR) {
    const int err = errno;
    return CloseFailed(MapErrno(err), std::strerror(err));
  }
  return Status::Ok();
}

void HostDos::CloseQuietly(HostFile& file) {
  if (file.fd >= 0) ::close(file.fd);
}

Status HostDos::StdRead(Handle handle, char* bytes, size_t count, size_t& done) {
  for (;;) {
    const ssize_t n = ::read(handle, bytes, std::min<size_t>(count, SSIZE_MAX));
    if (n >= 0) {
      // A device gives what it has.
      done = static_cast<size_t>(n);
      return Status::Ok();
    }
    if (errno != EINTR) return FailErrno(errno);
  }
}

Status HostDos::StdWrite(Handle handle, const char* bytes, size_t count, size_t& done) {
  while (done < count) {
    const ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return StdWriteFailed(MapErrno(errno), done);
    }
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status HostDos::StdInfo(Handle handle, uint16_t& info) {
  struct stat st;
  if (Calls().fstat(handle, &st) != 0) return FailErrno(errno);
  if (S_ISREG(st.st_mode)) {
    info = static_cast<uint16_t>((paths.current_drive() - 'A') & 0x3F);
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

Status HostDos::ReadCheck(HostFile& file) {
  // Another process opened the file for writing while it was read: the
  // machine gives the move up rather than carry on with a file in flux.
  if (file.leased && LeaseBroken(file.fd)) return SharingViolation();
  return Status::Ok();
}

Status HostDos::ReadAt(HostFile& file, uint64_t at, char* bytes, size_t count, size_t& done,
                       bool whole) {
  const int fd = Descriptor(file);
  // A disk read stops only at the end.
  while (done < count) {
    const ssize_t n = Calls().pread(fd, bytes + done, std::min<size_t>(count - done, SSIZE_MAX),
                                    static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) break;
      return FailErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (!whole) break;
  }
  return Status::Ok();
}

Status HostDos::ReadAtSplit(HostFile& file, uint64_t at, char* bytes, size_t count, char* more,
                            size_t more_count, size_t& done) {
  const iovec pieces[2] = {{bytes, count}, {more, more_count}};
  for (;;) {
    const ssize_t n = Calls().preadv(Descriptor(file), pieces, 2, static_cast<off_t>(at));
    if (n >= 0) {
      done = static_cast<size_t>(n);
      return Status::Ok();
    }
    if (errno != EINTR) return FailErrno(errno);
  }
}

// An opened file is opened for writing at its first write, its lease let go
// first (the machine's own open would break it), and the name must still
// stand for the file the handle reads.
Status HostDos::ReopenToWrite(HostFile& file) {
  struct stat was;
  if (Calls().fstat(file.fd, &was) != 0) return FailErrno(errno);
  if (file.leased) {
    if (LeaseBroken(file.fd)) return SharingViolation();
    ReleaseLease(file.fd);
    file.leased = false;
  }
  DropOwnLeases(*this, was);
  const int fd =
      OpenAt(file.folder->fd, file.name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FailErrno(errno == ELOOP ? EACCES : errno);
  struct stat now;
  if (Calls().fstat(fd, &now) != 0) {
    const int err = errno;
    ::close(fd);
    return FailErrno(err);
  }
  if (now.st_dev != was.st_dev || now.st_ino != was.st_ino) {
    ::close(fd);
    return Fail(kAccessDenied);
  }
  ::close(file.fd);
  file.fd = fd;
  file.writable = true;
  return Status::Ok();
}

bool HostDos::RoomFor(HostFile& file, uint64_t end) {
  if (!size_limit) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    size_limit = limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t{limit.rlim_cur};
  }
  if (*size_limit < end) return false;
  // Twice a window free: room for the window and what the file system
  // needs to hold it. The free space is asked again when the windows
  // begun since the last look may have taken it (a medium that another
  // process fills meanwhile loses the file's bytes instead: never
  // published).
  uint64_t& left = room[file.folder];
  if (left < 2 * DiskCache::kBlock) {
    struct statvfs v;
    if (::fstatvfs(Descriptor(file), &v) != 0) return false;
    left = uint64_t{v.f_bavail} * (v.f_frsize ? v.f_frsize : v.f_bsize);
    if (left < 2 * DiskCache::kBlock) return false;
  }
  left -= DiskCache::kBlock;
  return true;
}

void HostDos::WrittenBehind(HostFile& file, uint64_t at, size_t count) {
  // Only a hint: what fails here fails again at the flush, which tells.
  (void)::sync_file_range(Descriptor(file), static_cast<off_t>(at), static_cast<off_t>(count),
                          SYNC_FILE_RANGE_WRITE);
}

Status HostDos::WriteAt(HostFile& file, uint64_t at, const char* bytes, size_t count,
                        size_t& done) {
  const int fd = Descriptor(file);
  while (done < count) {
    const ssize_t n = Calls().pwrite(fd, bytes + done, std::min<size_t>(count - done, SSIZE_MAX),
                                     static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (MapErrno(err).short_write) {
        // A short write, which the program meets as a full disk: the
        // record says why.
        Record(std::strerror(err));
        break;
      }
      return FailErrno(err);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status HostDos::CutAt(HostFile& file) {
  if (Calls().ftruncate(Descriptor(file), static_cast<off_t>(file.position)) != 0) {
    return FailErrno(errno);
  }
  return Status::Ok();
}

namespace {

// What the open saw, while it still holds: the lease unbroken and the
// descriptor only read through.
const FileIdentity* StillSeen(const HostFile& file) {
  return file.seen && file.leased && !file.writable && !LeaseBroken(file.fd) ? &*file.seen
                                                                             : nullptr;
}

}  // namespace

Status HostDos::SizeOf(HostFile& file, uint64_t& size) {
  if (const FileIdentity* seen = StillSeen(file)) {
    size = seen->size;
    return Status::Ok();
  }
  struct stat st;
  if (Calls().fstat(Descriptor(file), &st) != 0) return FailErrno(errno);
  size = static_cast<uint64_t>(st.st_size);
  // A body's inode, kept for the record of its copy.
  if (file.made) {
    if (auto it = bodies.find(file.made->body); it != bodies.end()) {
      it->second.dev = static_cast<uint64_t>(st.st_dev);
      it->second.ino = static_cast<uint64_t>(st.st_ino);
    }
  }
  return Status::Ok();
}

Status HostDos::TimeOf(HostFile& file, int64_t& ns) {
  if (const FileIdentity* seen = StillSeen(file)) {
    ns = seen->modified_ns;
    return Status::Ok();
  }
  struct stat st;
  if (Calls().fstat(Descriptor(file), &st) != 0) return FailErrno(errno);
  ns = Nanos(st.st_mtim);
  return Status::Ok();
}

Status HostDos::SetTime(HostFile& file, int64_t ns) {
  file.seen.reset();
  // A made file's body lies on its folder's file system, which is asked
  // once; any other file may be another file system's mounted over its
  // name, and is read back.
  bool read_back = true;
  if (file.made) {
    const HeldFolder* folder = FolderOf(*file.made);
    auto [known, fresh] = exact_times.try_emplace(folder, false);
    if (fresh) known->second = ExactTimes(folder->fd);
    read_back = !known->second;
  }
  if (const int err = SetModifiedTime(Descriptor(file), TimespecOf(ns), read_back)) {
    return FailErrno(err);
  }
  return Status::Ok();
}

Status HostDos::Flush(HostFile& file) {
  if (Calls().fsync(Descriptor(file)) != 0) return FailErrno(errno);
  return Status::Ok();
}

Status HostDos::FlushFolder(HostFile& file) {
  // The folder too, so that the new entry survives a crash. A folder that
  // cannot be flushed on its own (EINVAL) keeps its entries with the file.
  const HeldFolder* folder = file.made ? bodies[file.made->body].folder : file.folder;
  if (Calls().fsync(folder->fd) != 0 && errno != EINVAL) return FailErrno(errno);
  return Status::Ok();
}

Status HostDos::IdentityOf(HostFile& file, FileIdentity& identity) {
  // A change of the entry alone (its mode, a link) since the open is not
  // seen here; the check of the name against this identity sees it.
  if (const FileIdentity* seen = StillSeen(file)) {
    identity = *seen;
    return Status::Ok();
  }
  struct stat st;
  if (Calls().fstat(Descriptor(file), &st) != 0) return FailErrno(errno);
  identity = IdentityOfStat(st);
  return Status::Ok();
}

// ---- Names ----

namespace {

// The descriptor that shows whether another process writes the file under
// `name`: the lingering one of the file last read under a lease (whose
// broken lease says so), or one opened now under a lease of its own. -1 and
// `writer` false when there is no answer; `writer` true when another
// process writes it. `own` tells whether the descriptor is the caller's to
// close.
int WriterCheck(HostDos& machine, const HeldFolder& folder, const std::string& name,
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

// A regular file is deleted only while its name still stands for the file
// meant: the host has no delete of a name only if it still names a given
// file, and another process may rename a file of its own in over the name
// at any moment (a producer putting a new version in place). So the file is
// first moved aside under a name of the machine's own (never replacing),
// checked there, and only then unlinked. One that is not the file meant is
// put back; where its name was taken again meanwhile, it stays under the
// aside name and the delete fails with "file exists", so nothing of
// another's is ever lost. `empty` asks more of the file found aside, for an
// empty file in the way that nobody vouched for: that it is still empty,
// with nobody writing it. (A second name of the file, a hard link, keeps it:
// removing this one loses nothing; a FUSE folder's cached link count could
// not be trusted.)
//
// A folder whose file system has no rename that never replaces (a FUSE
// folder of some kinds) would set a file aside by a link and an unlink of
// the name, the very race the aside is for. Where `refused` is given, such a
// folder says so through it instead, and the caller unlinks the name as the
// host alone allows; the empty file in the way keeps the link and unlink.
Status RemoveAside(HostDos& machine, const Place& place, bool empty, bool* refused = nullptr) {
  HeldFolder& folder = *place.folder;
  const std::string aside = AsideName(machine.run, ++machine.hidden_count);
  int aside_err = 0;
  if (!refused) {
    aside_err = RenameNoReplace(folder, place.host_name, folder, aside);
  } else if (Calls().renameat2(folder.fd, place.host_name.c_str(), folder.fd, aside.c_str(),
                               RENAME_NOREPLACE) != 0) {
    aside_err = errno;
  }
  if (aside_err != 0) {
    if (refused && (aside_err == EINVAL || aside_err == ENOSYS || aside_err == ENOTSUP)) {
      *refused = true;
      return Status::Ok();
    }
    return machine.FailErrno(aside_err);
  }
  machine.paths.cache().Removed(folder, place.host_name);
  struct stat st;
  const int look =
      Calls().fstatat(folder.fd, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  bool same = look == 0 && S_ISREG(st.st_mode) && st.st_dev == place.entry.st_dev &&
              st.st_ino == place.entry.st_ino && (!empty || st.st_size == 0);
  if (same && empty) {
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
  if (look != 0) return machine.FailErrno(look);
  if (back != 0 && back != EEXIST) return machine.FailErrno(back);
  // Someone else's file now: it stays, and is not the file to remove.
  return machine.Fail(kAccessDenied, kExtFileExists);
}

}  // namespace

bool HostDos::JustChecked(const std::string& path) {
  const bool checked = !just_checked.empty() && just_checked == path;
  just_checked.clear();
  return checked;
}

Status HostDos::BeforeRemove(Place& place) {
  // The name of the file the machine read last now stands for another
  // file: another process has put it in that one's place (a rename over
  // it) since the read, and it is not the file to delete.
  const struct stat& st = place.entry;
  if (lingering.fd >= 0 && lingering.folder == place.folder && lingering.name == place.host_name &&
      (lingering.dev != static_cast<uint64_t>(st.st_dev) ||
       lingering.ino != static_cast<uint64_t>(st.st_ino))) {
    return SharingViolation();
  }
  return Status::Ok();
}

Status HostDos::RemoveFile(Place& place, bool checked) {
  // A file another process writes (or began to write while the machine read
  // it) is not deleted; the descriptor that tells so holds the lease until
  // the name is gone. A link goes as itself.
  const struct stat& st = place.entry;
  bool writer = false;
  bool own = false;
  const int check = S_ISLNK(st.st_mode)
                        ? -1
                        : WriterCheck(*this, *place.folder, place.host_name, st, writer, own);
  if (writer) {
    if (own) ::close(check);
    return SharingViolation();
  }
  HeldFolder* folder = place.folder;
  if (!paths.StillHeld(*folder)) {
    if (own) ::close(check);
    return Fail(kFileNotFound);
  }
  // An empty file whose identity the caller has not just checked (the
  // source of a move) must still be empty, with nobody writing it.
  if (S_ISREG(st.st_mode) && st.st_size == 0 && !checked) {
    if (own) ::close(check);
    const Status removed = RemoveAside(*this, place, true);
    if (check >= 0 && !own && removed.ok()) DropLingering();
    if (removed.ok()) records.FileDeleted(st.st_dev, st.st_ino, folder);
    return removed;
  }
  // Any other regular file goes aside too; the lease is held until it is
  // gone.
  bool refused = false;
  if (S_ISREG(st.st_mode)) {
    const Status removed = RemoveAside(*this, place, false, &refused);
    if (!refused) {
      if (own) ::close(check);
      if (check >= 0 && !own) DropLingering();
      if (removed.ok()) records.FileDeleted(st.st_dev, st.st_ino, folder);
      return removed;
    }
  }
  const int removed = Calls().unlinkat(folder->fd, place.host_name.c_str(), 0);
  const int err = errno;
  if (own) ::close(check);
  if (check >= 0 && !own) DropLingering();
  if (removed != 0) return FailErrno(err);
  paths.cache().Removed(*folder, place.host_name);
  records.FileDeleted(st.st_dev, st.st_ino, folder);
  return Status::Ok();
}

Status HostDos::MoveFile(Place& from, Place& to) {
  // A file another process writes is not yet a mail: it is not moved.
  bool writer = false;
  bool own = false;
  const int check = S_ISLNK(from.entry.st_mode)
                        ? -1
                        : WriterCheck(*this, *from.folder, from.host_name, from.entry, writer, own);
  int err = 0;
  if (!writer) err = RenameNoReplace(*from.folder, from.host_name, *to.folder, to.form);
  if (own) ::close(check);
  if (writer) return SharingViolation();
  if (err != 0) {
    if (err == EEXIST) return Fail(kAccessDenied);
    if (err == ENOENT) {
      struct stat st;
      return Fail(
          Calls().fstatat(from.folder->fd, from.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
              ? kFileNotFound
              : kPathNotFound);
    }
    return FailErrno(err);
  }
  paths.cache().Removed(*from.folder, from.host_name);
  paths.cache().Added(*to.folder, to.form);
  return Status::Ok();
}

const DirCache::Listing* HostDos::ListingOf(HeldFolder* folder, const Place* first) {
  const DirStamp* stamp = first && first->stamp ? &*first->stamp : nullptr;
  return paths.cache().Get(*folder, stamp);
}

bool HostDos::EntryOf(HeldFolder* folder, const std::string& form,
                      const DirCache::Listing::mapped_type& names, const Place* first,
                      DriveEntry& entry) {
  const std::string& host = DirCache::Chosen(form, names);
  struct stat st;
  if (first && !first->host_name.empty() && host == first->host_name) {
    st = first->entry;
  } else if (Calls().fstatat(folder->fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  entry = EntryOfStat(st);
  return true;
}

// ---- The checks of a delivery ----

Status HostDos::SameFile(const std::string& path, Place& place, const FileIdentity& identity,
                         bool& same) {
  // The file read under a lease that another process has opened for writing
  // since is no longer the file that was read, whatever its times say yet.
  for (const auto& [handle, file] : files) {
    if (file.leased && LeaseBroken(file.fd) && file.ino == identity.inode &&
        file.dev == identity.device) {
      return SharingViolation();
    }
  }
  if (lingering.fd >= 0 && lingering.ino == identity.inode && lingering.dev == identity.device &&
      LeaseBroken(lingering.fd)) {
    return SharingViolation();
  }
  same = IdentityOfStat(place.entry) == identity;
  if (same) {
    just_checked = path;
    checked_identity = identity;
    checked_at = calls_begun;
  }
  return Status::Ok();
}

namespace {

// The inode flags that keep a file or a folder's entries as they are.
bool Unchangeable(int fd) {
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

std::string HostDos::WhyUndeletable(const Place& place) {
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
  // A sticky folder holds back every user but root.
  struct stat dir;
  if (euid != 0 && Calls().fstat(folder, &dir) == 0 && (dir.st_mode & S_ISVTX) &&
      st.st_uid != euid && dir.st_uid != euid) {
    return "its folder is sticky and the file is another user's";
  }
  if (Unchangeable(folder)) return "its folder is immutable or append-only";
  if (S_ISREG(st.st_mode)) {
    // A handle the machine holds open on the same inode answers for it (the
    // source of a copy is open): the flags are the inode's, not the name's.
    const auto dev = static_cast<uint64_t>(st.st_dev);
    const auto ino = static_cast<uint64_t>(st.st_ino);
    int open = -1;
    for (const auto& [handle, file] : files) {
      if (file.fd >= 0 && file.dev == dev && file.ino == ino) {
        open = file.fd;
        break;
      }
    }
    if (open < 0 && lingering.fd >= 0 && lingering.dev == dev && lingering.ino == ino) {
      open = lingering.fd;
    }
    if (open >= 0) {
      if (Unchangeable(open)) return "the file is immutable or append-only";
    } else {
      const int fd = OpenAt(folder, place.host_name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) {
        const bool fixed = Unchangeable(fd);
        ::close(fd);
        if (fixed) return "the file is immutable or append-only";
      }
    }
  }
  return {};
}

Status HostDos::SameFolders(HeldFolder* a, HeldFolder* b, bool& same) {
  same = a->dev == b->dev && a->ino == b->ino;
  return Status::Ok();
}

}  // namespace dos::host
