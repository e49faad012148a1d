// The host paths the record of a failure names, and the names of a folder
// that the program never sees.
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
#include "dos/host/host_dos.h"

namespace dos::host {

std::string HostDos::HostPathFor(const std::string& dos_path) {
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
  UnresolvedPath path = SplitUnresolved(dos_path, paths.current_drive());
  const std::string* folder = paths.DriveFolder(path.drive);
  if (!folder) return {};
  std::string& rest = path.rest;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest.empty() ? *folder : JoinHost(*folder, rest);
}

std::vector<std::string> HostDos::names_without_form(const std::string& dir) {
  HeldFolder* folder = nullptr;
  char drive = 0;
  if (paths.ResolveFolder(dir, folder, drive) != 0) return {};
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
