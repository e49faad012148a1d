// Files the machine makes are born invisible and published whole: a body
// without a name (O_TMPFILE) where the file system allows it, published by a
// link that never replaces (linkat of /proc/self/fd, which any user may make),
// else a body under a hidden name that has no DOS form, published by a
// rename that never replaces (or a link and an unlink where the file system
// has no such rename). A hidden name tells which run made it; a later run
// removes those of runs that are gone (drive_sweep.h).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/hidden_name.h"
#include "dos/host/dir_cache.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

bool NamelessRefused(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT || err == ENOSYS;
}

// A publish that the folder's file system does not offer at all.
bool PublishRefused(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS || err == EXDEV ||
         err == EMLINK;
}

// Links a nameless body under a name in its folder, never replacing: 0 or
// the errno.
int LinkNameless(int fd, const HeldFolder& folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (Calls().linkat(AT_FDCWD, self.c_str(), folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  const int err = errno;
  // Without /proc the descriptor itself is linked (which older kernels
  // allow only with a capability).
  if (err == ENOENT && Calls().linkat(fd, "", folder.fd, name.c_str(), AT_EMPTY_PATH) == 0) {
    return 0;
  }
  return err;
}

}  // namespace

Status HostDos::CheckMaking(HeldFolder& folder) {
  MakingFolder& state = making[&folder];
  if (state.checked) return Status::Ok();
  SweepLeftovers(folder);
  // One body made and let go again: the folder takes new files, or it
  // refuses them as a create would.
  std::string hidden;
  int fd = OpenAt(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && NamelessRefused(errno)) {
    state.nameless = false;
    hidden = HiddenName(run, ++hidden_count);
    fd =
        OpenAt(folder.fd, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0) return FailErrno(errno);
  // The body is published once under a second hidden name, by the very
  // calls of a publish, and let go: a folder that can give a new file its
  // name only by replacing what stands there is refused before anything is
  // copied into it.
  const std::string published = HiddenName(run, ++hidden_count);
  const int err = hidden.empty() ? LinkNameless(fd, folder, published)
                                 : RenameNoReplace(folder, hidden, folder, published);
  Calls().unlinkat(folder.fd, (err == 0 ? published : hidden).c_str(), 0);
  ::close(fd);
  if (err != 0) {
    if (!PublishRefused(err)) return FailErrno(err);
    last_error = kAccessDenied;
    Record(
        "the folder can publish no file: it allows neither a rename that never replaces nor a "
        "hard link (a FAT or SMB folder through FUSE?); use a folder on a file system that has "
        "either");
    return Status::Fail(kAccessDenied);
  }
  state.checked = true;
  return Status::Ok();
}

Status HostDos::NewBody(NewFile& file, Body& body, intptr_t& token) {
  HeldFolder& folder = *FolderOf(file);
  MakingFolder& state = making[&folder];
  body.folder = &folder;
  const mode_t mode = (file.attribute & kAttrReadOnly) ? 0444 : 0666;
  int fd = -1;
  if (state.nameless && !file.named_body) {
    fd = OpenAt(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0 && NamelessRefused(errno)) state.nameless = false;
  }
  if (fd < 0 && (!state.nameless || file.named_body)) {
    body.number = ++hidden_count;
    body.hidden = HiddenName(run, body.number);
    fd = OpenAt(folder.fd, body.hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                mode);
    // Locked for its maker's life, so that a run of another host can tell
    // a live body from a left one.
    if (fd >= 0) LockBody(fd);
  }
  if (fd < 0) return FailErrno(errno);
  token = fd;
  return Status::Ok();
}

Status HostDos::SetBodyTime(intptr_t body, int64_t ns) {
  timespec mtime;
  mtime.tv_sec = ns / 1'000'000'000;
  mtime.tv_nsec = ns % 1'000'000'000;
  if (const int err = SetModifiedTime(static_cast<int>(body), mtime)) return FailErrno(err);
  return Status::Ok();
}

Status HostDos::NameBody(NewFile& file, Body& body, HeldFolder* folder) {
  const int err = body.hidden.empty()
                      ? LinkNameless(static_cast<int>(file.body), *folder, file.name)
                      : RenameNoReplace(*body.folder, body.hidden, *folder, file.name);
  if (err != 0) {
    if (err == EEXIST) return Fail(kAccessDenied, kExtFileExists);
    return FailErrno(err);
  }
  paths.cache().Added(*folder, file.name);
  return Status::Ok();
}

void HostDos::RemoveBody(intptr_t token, const Body& body) {
  if (!body.hidden.empty()) Calls().unlinkat(body.folder->fd, body.hidden.c_str(), 0);
  ::close(static_cast<int>(token));
}

bool HostDos::OwnWriter(uint64_t dev, uint64_t ino) const {
  // A made file's body is open for writing from its making, published or
  // not.
  for (const auto& [handle, file] : files) {
    if (!file.made && !file.writable) continue;
    const int fd = Descriptor(file);
    struct stat st;
    if (fd >= 0 && Calls().fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return true;
  }
  return false;
}

void HostDos::DropLingering() {
  if (lingering.fd >= 0) ::close(lingering.fd);
  lingering = Lingering{};
}

}  // namespace dos::host
