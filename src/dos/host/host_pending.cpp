// The POSIX primitives of the pending records and of the sweep of what gone
// runs left (drive_pending.h, drive_sweep.h): every name is made, looked at
// and removed relative to its held folder, without following links; records
// and bodies are locked by their makers for their lives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "dos/hidden_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

// A file's identity, length and times as a record keeps them.
FileIdentity IdentityOfStat(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size), Nanos(st.st_mtim), Nanos(st.st_ctim)};
}

}  // namespace

bool HostDos::NameUnfit(int err) { return err == ENAMETOOLONG || err == EINVAL || err == EILSEQ; }
bool HostDos::Missing(int err) { return err == ENOENT; }

Status HostDos::SourceIdentity(HostFile& source, FileIdentity& identity) {
  // A source that the call just before found to be the file copied is
  // recorded as it was found then: that is the file the copy holds. A
  // writer's change since is seen by the check before the delete, which
  // stops the run, and the record must not make the next run take the
  // changed file for delivered.
  if (checked_at != 0 && checked_at + 1 == calls_begun && checked_identity.device == source.dev &&
      checked_identity.inode == source.ino) {
    identity = checked_identity;
    return Status::Ok();
  }
  struct stat st;
  if (Calls().fstat(source.fd, &st) != 0) return FailErrno(errno);
  identity = IdentityOfStat(st);
  return Status::Ok();
}

int HostDos::BodyOf(const NewFile& file, HeldFolder*& folder, uint64_t& number,
                    PendingRecord& record) {
  const Body& body = bodies[file.body];
  folder = body.folder;
  number = body.number;
  record.body = body.hidden;
  record.copy_device = body.dev;
  record.copy_inode = body.ino;
  if (body.ino != 0) return 0;
  struct stat copy;
  if (Calls().fstat(static_cast<int>(file.body), &copy) != 0) return errno;
  record.copy_device = static_cast<uint64_t>(copy.st_dev);
  record.copy_inode = static_cast<uint64_t>(copy.st_ino);
  return 0;
}

int HostDos::MakeRecordFile(HeldFolder* folder, const std::string& name, intptr_t& file) {
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  const int fd = OpenAt(folder->fd, name.c_str(), kFlags, 0600);
  if (fd < 0) return errno;
  LockBody(fd);
  file = fd;
  return 0;
}

int HostDos::WriteRecordFile(intptr_t file, const std::string& text) {
  const int fd = static_cast<int>(file);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n =
        Calls().pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return errno ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return Calls().fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
}

bool HostDos::ReadRecordFile(intptr_t file, std::string& text) {
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = Calls().pread(static_cast<int>(file), buffer, sizeof buffer, at);
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
    if (text.size() > 65536) return false;
  }
}

intptr_t HostDos::OpenLeft(HeldFolder* folder, const std::string& name) {
  const int fd =
      OpenAt(folder->fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}

bool HostDos::HeldByOther(intptr_t file) { return LockedByOther(static_cast<int>(file)); }

void HostDos::CloseRecord(intptr_t file) { ::close(static_cast<int>(file)); }

void HostDos::RemoveName(HeldFolder* folder, const std::string& name) {
  Calls().unlinkat(folder->fd, name.c_str(), 0);
}

int HostDos::FlushEntries(HeldFolder* folder) {
  // A folder that cannot be flushed on its own (EINVAL) keeps its entries
  // with its files.
  if (Calls().fsync(folder->fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

int HostDos::StatName(HeldFolder* folder, const std::string& name, HostStat& st) {
  struct stat seen;
  if (Calls().fstatat(folder->fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  st.identity = IdentityOfStat(seen);
  st.links = static_cast<uint64_t>(seen.st_nlink);
  return 0;
}

bool HostDos::StatPath(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (Calls().fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  identity = IdentityOfStat(st);
  return true;
}

bool HostDos::PlaceIdentity(const Place& place, FileIdentity& identity) const {
  identity = IdentityOfStat(place.entry);
  return true;
}

std::vector<std::string> HostDos::ListLeft(HeldFolder* folder) {
  std::vector<std::string> names;
  const int fd = OpenAt(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(kHiddenPrefix))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

bool HostDos::FirstSweep(HeldFolder* folder) {
  const auto identity =
      std::make_pair(static_cast<dev_t>(folder->dev), static_cast<ino_t>(folder->ino));
  return locked.Has(identity) && swept.insert({folder->dev, folder->ino}).second;
}

}  // namespace dos::host
