// Files the machine makes are born invisible and published whole: a body
// without a name (O_TMPFILE) where the file system allows it, published by a
// link that never replaces (linkat of /proc/self/fd, which any user may make),
// else a body under a hidden name that has no DOS form, published by a
// rename that never replaces (or a link and an unlink where the file system
// has no such rename). A hidden name tells which run made it; a later run
// removes those of runs that are gone.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "dos/hidden_name.h"
#include "dos/host/dir_cache.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

// The start of a process in clock ticks since boot (field 22 of its stat
// line), which with its pid names one run; empty when it cannot be read.
std::string StartTicks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  // The command name in parentheses may hold blanks: count from behind it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return field;
  }
  return {};
}

// This run: "<pid>.<start ticks>".
std::string ThisRun() {
  const std::string pid = std::to_string(::getpid());
  const std::string start = StartTicks(pid);
  return start.empty() ? pid + ".0" : pid + "." + start;
}

// Whether the run that made a hidden name is gone. A run whose start cannot
// be read is taken to be alive: nothing of it is removed.
bool RunGone(const std::string& run) {
  const size_t dot = run.find('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string pid = run.substr(0, dot);
  const std::string start = run.substr(dot + 1);
  if (start == "0") return false;
  struct stat st;
  if (::stat("/proc/self/stat", &st) != 0) return false;  // no /proc: no answer
  const std::string now = StartTicks(pid);
  return now != start;
}

bool NamelessRefused(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT || err == ENOSYS;
}

}  // namespace

HostDos::Impl::Impl(HostConfig c)
    : config(std::move(c)), paths(config.drives, config.working_directory), run(ThisRun()) {}

NewFile* HostDos::Impl::MadeAt(const Place& place) {
  if (place.form.empty() || place.wildcard) return nullptr;
  return made.Find(FolderToken(place.folder), place.form);
}

void HostDos::Impl::SweepLeftovers(HeldFolder& folder) {
  if (!swept.insert({folder.dev, folder.ino}).second) return;
  const int fd = OpenAt(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return;
  }
  std::string maker;
  while (dirent* entry = ::readdir(dir)) {
    if (HiddenNameRun(entry->d_name, maker) && maker != run && RunGone(maker)) {
      Calls().unlinkat(folder.fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

Status HostDos::Impl::CheckMaking(HeldFolder& folder) {
  MakingFolder& state = making[&folder];
  if (state.checked) return Status::Ok();
  SweepLeftovers(folder);
  // One body made and let go again: the folder takes new files, or it
  // refuses them as a create would.
  int fd = OpenAt(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && NamelessRefused(errno)) {
    state.nameless = false;
    const std::string hidden = HiddenName(run, ++hidden_count);
    fd =
        OpenAt(folder.fd, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) Calls().unlinkat(folder.fd, hidden.c_str(), 0);
  }
  if (fd < 0) return FailErrno(errno);
  ::close(fd);
  state.checked = true;
  return Status::Ok();
}

Status HostDos::Impl::MakeBody(NewFile& file) {
  if (file.body >= 0) return Status::Ok();
  HeldFolder& folder = *FolderOf(file);
  MakingFolder& state = making[&folder];
  Body body;
  body.folder = &folder;
  const mode_t mode = (file.attribute & kAttrReadOnly) ? 0444 : 0666;
  int fd = -1;
  if (state.nameless) {
    fd = OpenAt(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0 && NamelessRefused(errno)) state.nameless = false;
  }
  if (fd < 0 && !state.nameless) {
    body.hidden = HiddenName(run, ++hidden_count);
    fd = OpenAt(folder.fd, body.hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                mode);
  }
  if (fd < 0) return FailErrno(errno);
  // A date set before the body was made reaches it, or the body goes: a
  // copy of the wrong age would break the oldest-first order downstream.
  if (file.time_set) {
    timespec mtime;
    mtime.tv_sec = file.time_ns / 1'000'000'000;
    mtime.tv_nsec = file.time_ns % 1'000'000'000;
    if (const int err = SetModifiedTime(fd, mtime)) {
      if (!body.hidden.empty()) Calls().unlinkat(folder.fd, body.hidden.c_str(), 0);
      ::close(fd);
      return FailErrno(err);
    }
  }
  body.fd = fd;
  bodies[fd] = body;
  file.body = fd;
  return Status::Ok();
}

Status HostDos::Impl::Publish(NewFile& file) {
  if (file.published) return Status::Ok();
  if (const Status made_body = MakeBody(file); !made_body.ok()) return made_body;
  const int fd = static_cast<int>(file.body);
  Body& body = bodies[fd];
  // The folder the file is meant for is the one its path names now: a folder
  // renamed or replaced meanwhile does not receive it.
  HeldFolder* folder = body.folder;
  if (!paths.StillHeld(*folder)) {
    Place again;
    if (const uint16_t code = paths.Resolve(file.path, again)) return Fail(code);
    folder = again.folder;
  }
  int err = 0;
  if (body.hidden.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (Calls().linkat(AT_FDCWD, self.c_str(), folder->fd, file.name.c_str(), AT_SYMLINK_FOLLOW) !=
        0) {
      err = errno;
      // Without /proc the descriptor itself is linked (which older kernels
      // allow only with a capability).
      if (err == ENOENT &&
          Calls().linkat(fd, "", folder->fd, file.name.c_str(), AT_EMPTY_PATH) == 0) {
        err = 0;
      }
    }
  } else {
    err = RenameNoReplace(*body.folder, body.hidden, *folder, file.name);
    if (err == 0) body.hidden.clear();
  }
  if (err != 0) {
    if (err == EEXIST) return Fail(kAccessDenied, kExtFileExists);
    return FailErrno(err);
  }
  paths.cache().Added(*folder, file.name);
  body.folder = folder;
  made.Published(file);
  return Status::Ok();
}

void HostDos::Impl::Discard(NewFile& file) {
  if (file.body >= 0) {
    auto it = bodies.find(static_cast<int>(file.body));
    if (it != bodies.end()) {
      if (!file.published && !it->second.hidden.empty()) {
        Calls().unlinkat(it->second.folder->fd, it->second.hidden.c_str(), 0);
      }
      ::close(it->first);
      bodies.erase(it);
    }
  }
  made.Forget(file);
}

Status HostDos::Impl::PublishAll() {
  Status first = Status::Ok();
  for (NewFile* file : made.Unpublished()) {
    const Status published = Publish(*file);
    if (!published.ok() && first.ok()) first = published;
    // A file published with no handle open on it needs no record any more.
    if (file->published && file->handles == 0) Discard(*file);
  }
  return first;
}

bool HostDos::Impl::OwnWriter(uint64_t dev, uint64_t ino) const {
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

void HostDos::Impl::DropLingering() {
  if (lingering.fd >= 0) ::close(lingering.fd);
  lingering = Lingering{};
}

}  // namespace dos::host
