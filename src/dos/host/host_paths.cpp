#include "dos/host/host_paths.h"
#include "dos/host/host_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/dos_name.h"
#include "dos/mapped_drives.h"
#include "dos/path_walk.h"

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
  const std::optional<char> holder =
      DriveHolding(drives_, [&](const std::string& folder) -> std::optional<size_t> {
        const std::string real = RealPath(folder);
        if (real.empty() || cwd_.empty()) return std::nullopt;
        const bool inside = real == "/" || cwd_ == real ||
                            (cwd_.size() > real.size() && cwd_.compare(0, real.size(), real) == 0 &&
                             cwd_[real.size()] == '/');
        if (!inside) return std::nullopt;
        return real == "/" ? 1 : real.size() + 1;
      });
  if (holder) {
    current_ = *holder;
  } else {
    cwd_.clear();
    current_ = FallbackDrive(drives_);
  }
}

HostPaths::~HostPaths() {
  for (auto& [path, folder] : held_) ::close(folder->fd);
  for (auto& folder : retired_) ::close(folder->fd);
}

const std::string* HostPaths::DriveFolder(char letter) const {
  auto it = drives_.find(AsciiUpper(letter));
  return it == drives_.end() ? nullptr : &it->second;
}

HeldFolder* HostPaths::Hold(HeldFolder* parent, const std::string& name, const struct stat& st) {
  const std::string path = parent ? JoinHost(parent->path, name) : name;
  auto it = held_.find(path);
  if (it != held_.end() && it->second->dev == st.st_dev && it->second->ino == st.st_ino) {
    return it->second.get();
  }
  const int fd = parent ? OpenAt(parent->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                        : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    NoteLookError(errno);
    return nullptr;
  }
  struct stat opened;
  if (Calls().fstat(fd, &opened) != 0) {
    NoteLookError(errno);
    ::close(fd);
    return nullptr;
  }
  auto folder = std::make_unique<HeldFolder>();
  folder->path = path;
  folder->fd = fd;
  folder->dev = opened.st_dev;
  folder->ino = opened.st_ino;
  HeldFolder* held = folder.get();
  if (it != held_.end()) {
    // Replaced on the host: the old record stays for whatever points at it.
    ++generation_;
    retired_.push_back(std::move(it->second));
    it->second = std::move(folder);
  } else {
    held_.emplace(path, std::move(folder));
  }
  return held;
}

HeldFolder* HostPaths::DriveRoot(char letter) {
  const std::string* folder = DriveFolder(letter);
  if (!folder) return nullptr;
  auto it = held_.find(*folder);
  if (it != held_.end()) return it->second.get();
  struct stat st;
  if (::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return Hold(nullptr, *folder, st);
}

bool HostPaths::CurrentDirectory(std::string& text) {
  // The process never changes its working directory: the text is read once.
  return KeptCurrentDirectory(text, [&](std::string& dos_text, bool& keep) {
    HeldFolder* folder = cwd_.empty() ? nullptr : DriveRoot(current_);
    const std::string root = folder ? RealPath(*DriveFolder(current_)) : std::string();
    const auto step = [&](const std::string& name, std::string& form) {
      // The DOS name must lead back to this very folder.
      if (!HostNameForm(name, form) || cache_.Lookup(*folder, form, nullptr) != name) return false;
      struct stat st;
      if (Calls().fstatat(folder->fd, name.c_str(), &st, 0) != 0) {
        NoteLookError(errno);
        return false;
      }
      return S_ISDIR(st.st_mode) && (folder = Hold(folder, name, st)) != nullptr;
    };
    const bool known =
        folder != nullptr && !root.empty() &&
        DosTextBelow(cwd_.substr(root == "/" ? 1 : root.size()), IsPathSeparator, step, dos_text);
    keep = known || PeekLookError() == 0;
    return known;
  });
}

uint16_t HostPaths::Resolve(std::string_view path, Place& out) {
  CallStamps stamps;
  return Resolve(path, out, stamps);
}

uint16_t HostPaths::Resolve(std::string_view path, Place& out, CallStamps& stamps) {
  if (const uint16_t code = Walk(path, out, stamps)) return code;
  return LookUp(out, &stamps);
}

uint16_t HostPaths::ResolveFolderOf(std::string_view path, Place& out) {
  CallStamps stamps;
  return Walk(path, out, stamps);
}

uint16_t HostPaths::LookUp(Place& place, CallStamps* stamps) {
  if (place.form.empty() || place.wildcard) return 0;
  std::optional<DirStamp> known = stamps ? stamps->Find(*place.folder) : std::nullopt;
  int err = 0;
  place.host_name =
      cache_.Lookup(*place.folder, place.form, &err, known ? &*known : nullptr, &place.entry);
  // A name that could not be looked at is not a name that is not there.
  if (place.host_name.empty() && PeekLookError() != 0) return kPathNotFound;
  return err ? kPathNotFound : 0;
}

uint16_t HostPaths::Walk(std::string_view path, Place& out, CallStamps& stamps) {
  // A path walked before through the folders held now: the same place, and
  // no system call, as the walk itself would make none.
  if (const auto* kept = walked_.Find(path, generation_)) {
    // Every field set as a walk sets it, the texts in place.
    out.drive = kept->drive;
    out.folder = kept->folder;
    out.form.assign(kept->form);
    out.wildcard = kept->wildcard;
    out.host_name.clear();
    out.entry = {};
    out.stamp = stamps.Find(*out.folder);
    return 0;
  }
  // Another name in a folder walked before: only the name is formed.
  size_t cut = 0;
  if (const auto* kept = walked_.FindFolder(path, generation_, cut)) {
    out.drive = kept->drive;
    out.folder = kept->folder;
    if (!FormComponent(path.substr(cut), out.form, &out.wildcard)) out.form.clear();
    out.host_name.clear();
    out.entry = {};
    out.stamp = stamps.Find(*out.folder);
    walked_.Put(path, generation_, out);
    return 0;
  }
  const auto root = [&](char drive) -> std::optional<HeldFolder*> {
    HeldFolder* folder = DriveRoot(drive);
    return folder ? std::optional(folder) : std::nullopt;
  };
  const auto current = [&](std::string& text) { return CurrentDirectory(text); };
  const auto child = [&](HeldFolder*& folder, const std::string& form) {
    std::optional<DirStamp> parent = stamps.Find(*folder);
    struct stat st;
    const std::string host = cache_.LookupFolder(*folder, form, parent, st);
    if (parent) stamps.Put(*folder, *parent);
    if (host.empty() || (folder = Hold(folder, host, st)) == nullptr) return false;
    stamps.Put(*folder, DirStamp::Of(st));
    return true;
  };
  // A held folder stays valid until StillHeld finds it replaced.
  const auto valid = [](HeldFolder*) { return true; };
  const uint16_t code = WalkDosPath(path, current_, resolved_, out, root, current, child, valid);
  if (code == 0) {
    out.stamp = stamps.Find(*out.folder);
    walked_.Put(path, generation_, out);
  }
  return code;
}

bool HostPaths::StillHeld(const HeldFolder& folder) {
  struct stat st;
  if (::stat(folder.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == folder.dev &&
      st.st_ino == folder.ino) {
    return true;
  }
  ++generation_;
  for (auto it = resolved_.begin(); it != resolved_.end();) {
    it = it->second == &folder ? resolved_.erase(it) : std::next(it);
  }
  // The record stays (open files point at it); the path is held afresh.
  auto held = held_.find(folder.path);
  if (held != held_.end() && held->second.get() == &folder) {
    retired_.push_back(std::move(held->second));
    held_.erase(held);
  }
  return false;
}

uint16_t HostPaths::ResolveFolder(std::string_view path, HeldFolder*& out, char& drive) {
  const auto resolve = [&](std::string_view p, Place& place) { return Resolve(p, place); };
  const auto into = [&](const Place& place, HeldFolder*& folder) {
    struct stat st;
    if (place.host_name.empty() ||
        Calls().fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0 ||
        !S_ISDIR(st.st_mode)) {
      return false;
    }
    return (folder = Hold(place.folder, place.host_name, st)) != nullptr;
  };
  return ResolveFolderPath<Place>(path, out, drive, resolve, into);
}

}  // namespace dos::host
