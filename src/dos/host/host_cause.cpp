// The machine's record of why its last call failed, the listing's own
// record, the names of a folder that the program never sees, and the lines
// for the host's error stream.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "dos/ascii.h"
#include "dos/dos_name.h"
#include "dos/host/dir_cache.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos_impl.h"

namespace dos::host {

void HostDos::Impl::Begin(const char* verb, std::string_view path, bool anew, std::string_view to) {
  TakeLookError();
  failure_record.Begin(verb, path, anew, to);
}

void HostDos::Impl::Begin(const char* verb, Handle handle, bool anew) {
  TakeLookError();
  failure_record.Begin(verb, handle, anew);
}

std::string HostDos::Impl::HostPathFor(const std::string& dos_path) {
  Place place;
  if (paths.ResolveFolderOf(dos_path, place) == 0 && place.folder) {
    paths.LookUp(place);
    if (place.form.empty()) return place.folder->path;
    if (!place.host_name.empty()) return place.host_path();
  }
  // Not there: below a host path given as an argument, that path as the
  // user wrote it; else the folder found, or the drive's folder, and the
  // rest as written.
  for (const auto& [dos, host] : typed) {
    if (dos_path.size() >= dos.size() &&
        std::equal(dos.begin(), dos.end(), dos_path.begin(),
                   [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }) &&
        (dos_path.size() == dos.size() || dos_path[dos.size()] == '\\' || dos.back() == '\\')) {
      std::string rest = dos_path.substr(dos.size());
      std::replace(rest.begin(), rest.end(), '\\', '/');
      if (!rest.empty() && rest[0] != '/' && host.back() != '/') rest.insert(0, 1, '/');
      return host + rest;
    }
  }
  if (place.folder) return place.host_path();
  std::string rest = dos_path;
  char letter = paths.current_drive();
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = rest[0];
    rest.erase(0, 2);
  }
  const std::string* folder = paths.DriveFolder(letter);
  if (!folder) return {};
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest.empty() ? *folder : JoinHost(*folder, rest);
}

void HostDos::Impl::Record(const std::string& reason) { failure_record.Record(reason, *this); }

bool HostDos::Impl::PathsOf(Handle handle, std::string& dos_path, std::string& host_path) {
  const HostFile* file = File(handle);
  if (!file) return false;
  dos_path = file->made ? file->made->path : file->dos_path;
  if (file->folder) host_path = JoinHost(file->folder->path, file->name);
  return true;
}

void HostDos::Impl::DriveFailed(char letter, std::string host_path, std::string reason) {
  failure_record.Set(
      Cause{"use drive", std::string(1, letter), std::move(host_path), {}, {}, std::move(reason)});
}

std::string HostDos::Impl::ReasonOfErrno(int err) { return std::strerror(err); }

std::string HostDos::Impl::ReasonOfCode(uint16_t code, uint16_t extended) {
  if (extended == kExtFileExists) return "File exists (another process took the name)";
  switch (code) {
    case kFileNotFound:
    case kPathNotFound:
      return std::strerror(ENOENT);
    case kTooManyOpenFiles:
      return std::strerror(EMFILE);
    case kAccessDenied:
      return "Permission denied (a folder, a link, a read-only file, or the name taken)";
    case kInvalidHandle:
      return std::strerror(EBADF);
    case kNotSameDevice:
      return "the two names are on different drives";
    case kNoMoreFiles:
      return "no more files";
    default:
      return "DOS error " + std::to_string(code);
  }
}

Cause HostDos::last_failure() { return impl_->failure_record.last(); }
Cause HostDos::listing_failure() { return impl_->listing_failed; }
void HostDos::keep_failure(bool keep) { impl_->failure_record.Keep(keep); }
void HostDos::tell_host(const std::string& line) { impl_->told.push_back(line); }

std::vector<std::string> HostDos::names_without_form(const std::string& dir) {
  Impl& machine = *impl_;
  HeldFolder* folder = nullptr;
  char drive = 0;
  if (machine.paths.ResolveFolder(dir, folder, drive) != 0) return {};
  const int fd = OpenAt(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* stream = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!stream) {
    if (fd >= 0) ::close(fd);
    return {};
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    std::string form;
    if (name.empty() || name[0] == '.' || HostNameForm(name, form)) continue;
    struct stat st;
    if (Calls().fstatat(folder->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      names.push_back(JoinHost(folder->path, name));
    }
  }
  ::closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos::host
