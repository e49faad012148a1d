/*
 * Resolves drive letters and path components to host folders held open as descriptors, giving
 * DrivePaths the primitives it walks with. DriveRoot finds a drive's folder by path; Child, Into
 * and CurrentStep go down one component from there, relative to the parent's descriptor, and get
 * the next folder through Hold. Directory stamps travel from step to step in CallStamps. Failures
 * to look are noted with NoteLookError, and Look and CurrentKept consult that note so that an
 * unreadable name does not pass for an absent one.
 */
#include "dos/host/host_paths.h"
#include "dos/host/host_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/dos_name.h"
#include "dos/drive_paths_calls.h"

namespace dos::host {

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

HostPaths::HostPaths(const std::map<char, std::string>& mapped,
                     const std::string& working_directory) {
  drives_.emplace('C', std::string(1, '/'));
  MapDrives(drives_, mapped, [](const std::string& folder) { return folder; });
  // The current drive: the mapped folder that is the longest prefix of the
  // working directory, both with links resolved.
  cwd_ = RealPath(working_directory.empty() ? "." : working_directory);
  const auto reach = [&](const std::string& folder) -> std::optional<size_t> {
    const std::string real = RealPath(folder);
    if (real.empty() || cwd_.empty()) return std::nullopt;
    return PrefixReach(
        real, cwd_, [](char c) { return c == '/'; }, std::equal_to<>());
  };
  // With no drive reaching the working directory, the empty text makes CurrentStart refuse from
  // then on.
  if (!TakeCurrentDrive(reach)) cwd_.clear();
}

// The held records own their descriptors, so HeldFolder pointers handed out must not be used after
// this.
HostPaths::~HostPaths() {
  held_.ForEach([](HeldFolder& folder) { ::close(folder.fd); });
}

const std::string* HostPaths::DriveFolder(char letter) const {
  auto it = drives_.find(AsciiUpper(letter));
  return it == drives_.end() ? nullptr : &it->second;
}

HeldFolder* HostPaths::Hold(HeldFolder* parent, const std::string& name, const struct stat& st) {
  const std::string path = parent ? JoinHost(parent->path, name) : name;
  const auto same = [&](const HeldFolder& held) {
    return held.dev == st.st_dev && held.ino == st.st_ino;
  };
  const auto open = [&]() -> std::unique_ptr<HeldFolder> {
    const int fd = parent ? OpenAt(parent->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      NoteLookError(errno);
      return nullptr;
    }
    struct stat opened;
    if (Calls().fstat(fd, &opened) != 0) {
      // Noted before the close, which may change errno.
      NoteLookError(errno);
      ::close(fd);
      return nullptr;
    }
    // The identity comes from the opened descriptor, not from `st`: the name may have been given
    // to another folder between the two calls.
    return std::make_unique<HeldFolder>(HeldFolder{path, fd, opened.st_dev, opened.st_ino});
  };
  return held_.Hold(path, same, open);
}

HeldFolder* HostPaths::DriveRoot(char letter) {
  const std::string* folder = DriveFolder(letter);
  if (!folder) return nullptr;
  // A root already held is returned without a new stat; whether its path still leads there is for
  // StillNames to tell.
  if (HeldFolder* held = held_.Find(*folder)) return held;
  struct stat st;
  if (::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return Hold(nullptr, *folder, st);
}

std::optional<HeldFolder*> HostPaths::Root(char drive) {
  HeldFolder* folder = DriveRoot(drive);
  return folder ? std::optional(folder) : std::nullopt;
}

bool HostPaths::Child(HeldFolder*& folder, const std::string& form, CallStamps& stamps) {
  std::optional<DirStamp> parent = stamps.Find(*folder);
  struct stat st;
  const std::string host = cache_.LookupFolder(*folder, form, parent, st);
  if (parent) stamps.Put(*folder, *parent);
  // An empty name leaves `folder` as it was, but a failed Hold sets it to null, so a caller must
  // not use it after false.
  if (host.empty() || (folder = Hold(folder, host, st)) == nullptr) return false;
  stamps.Put(*folder, DirStamp::Of(st));
  return true;
}

void HostPaths::Walked(Place& out, CallStamps& stamps) const {
  out.entry = {};
  out.stamp = stamps.Find(*out.folder);
}

// A name that is simply absent gives 0 with an empty host_name; kPathNotFound is for a lookup that
// failed.
uint16_t HostPaths::Look(Place& place, CallStamps* stamps) {
  std::optional<DirStamp> known = stamps ? stamps->Find(*place.folder) : std::nullopt;
  int err = 0;
  place.host_name =
      cache_.Lookup(*place.folder, place.form, &err, known ? &*known : nullptr, &place.entry);
  // A name that could not be looked at is not a name that is not there.
  if (place.host_name.empty() && PeekLookError() != 0) return kPathNotFound;
  return err ? kPathNotFound : 0;
}

// Follows a link, unlike the lstat kept in the place's entry, so a link to a folder can be
// entered.
bool HostPaths::Into(const Place& place, HeldFolder*& folder) {
  struct stat st;
  if (place.host_name.empty() ||
      Calls().fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return false;
  }
  return (folder = Hold(place.folder, place.host_name, st)) != nullptr;
}

// The process never changes its working directory: the text is read once.
bool HostPaths::CurrentStart(HeldFolder*& folder, std::string& below) {
  folder = cwd_.empty() ? nullptr : DriveRoot(current_);
  const std::string root = folder ? RealPath(*DriveFolder(current_)) : std::string();
  if (root.empty()) return false;
  // For "/home/me/src", a root of "/home/me" leaves "/src", and a root of "/" leaves
  // "home/me/src".
  below = cwd_.substr(root == "/" ? 1 : root.size());
  return true;
}

bool HostPaths::CurrentStep(HeldFolder*& folder, const std::string& name, std::string& form) {
  // The DOS name must lead back to this very folder.
  if (!HostNameForm(name, form) || cache_.Lookup(*folder, form, nullptr) != name) return false;
  struct stat st;
  if (Calls().fstatat(folder->fd, name.c_str(), &st, 0) != 0) {
    NoteLookError(errno);
    return false;
  }
  return S_ISDIR(st.st_mode) && (folder = Hold(folder, name, st)) != nullptr;
}

bool HostPaths::CurrentKept() const { return PeekLookError() == 0; }

// Compares device and inode because the descriptor stays usable after its folder is renamed or
// replaced, when the path leads elsewhere.
bool HostPaths::StillNames(const HeldFolder& folder) const {
  struct stat st;
  return ::stat(folder.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == folder.dev &&
         st.st_ino == folder.ino;
}

}  // namespace dos::host

namespace dos {
template class DrivePaths<host::HostPaths, std::string, host::HeldFolder*, host::Place,
                          host::CallStamps>;
// StillHeld is a member template, which instantiating the class does not cover.
template bool DrivePaths<host::HostPaths, std::string, host::HeldFolder*, host::Place,
                         host::CallStamps>::StillHeld(const host::HeldFolder&);
}  // namespace dos
