#include "dos/host/host_paths.h"
#include "dos/host/host_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/dos_name.h"

namespace dos::host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a path, split at either separator; empty ones stay.
std::vector<std::string_view> Components(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    size_t to = from;
    while (to < text.size() && !IsSeparator(text[to])) ++to;
    parts.push_back(text.substr(from, to - from));
    if (to >= text.size()) break;
    from = to + 1;
  }
  return parts;
}

}  // namespace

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
  for (const auto& [letter, folder] : mapped) {
    const char l = AsciiUpper(letter);
    if (l >= 'A' && l <= 'Z' && !folder.empty()) drives_.insert_or_assign(l, folder);
  }
  // The current drive: the mapped folder that is the longest prefix of the
  // working directory, both with links resolved.
  cwd_ = RealPath(working_directory.empty() ? "." : working_directory);
  size_t best = 0;
  bool found = false;
  for (const auto& [letter, folder] : drives_) {
    const std::string real = RealPath(folder);
    if (real.empty() || cwd_.empty()) continue;
    const bool inside = real == "/" || cwd_ == real ||
                        (cwd_.size() > real.size() && cwd_.compare(0, real.size(), real) == 0 &&
                         cwd_[real.size()] == '/');
    const size_t length = real == "/" ? 1 : real.size() + 1;
    if (inside && (!found || length > best)) {
      best = length;
      current_ = letter;
      found = true;
    }
  }
  if (!found) {
    cwd_.clear();
    current_ = drives_.count('C') ? 'C' : drives_.begin()->first;
  }
}

HostPaths::~HostPaths() {
  for (auto& [path, folder] : held_) ::close(folder->fd);
  for (auto& folder : retired_) ::close(folder->fd);
}

bool HostPaths::HasDrive(char letter) const { return drives_.count(AsciiUpper(letter)) != 0; }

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
  if (!current_text_) {
    current_known_ = false;
    std::string dos_text;
    HeldFolder* folder = cwd_.empty() ? nullptr : DriveRoot(current_);
    const std::string root = folder ? RealPath(*DriveFolder(current_)) : std::string();
    bool known = folder != nullptr && !root.empty();
    if (known) {
      const std::string rest = cwd_.substr(root == "/" ? 1 : root.size());
      for (std::string_view host : Components(rest)) {
        if (host.empty()) continue;
        std::string form;
        const std::string name(host);
        struct stat st;
        // The DOS name must lead back to this very folder.
        if (!HostNameForm(name, form) || cache_.Lookup(*folder, form, nullptr) != name ||
            Calls().fstatat(folder->fd, name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode) ||
            (folder = Hold(folder, name, st)) == nullptr) {
          NoteLookError(errno);
          known = false;
          break;
        }
        if (!dos_text.empty()) dos_text += '\\';
        dos_text += form;
      }
    }
    current_known_ = known;
    current_text_ = known ? dos_text : std::string();
  }
  text = *current_text_;
  return current_known_;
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
  out = Place{};
  std::string_view rest(path);
  char drive = current_;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = AsciiUpper(rest[0]);
    rest.remove_prefix(2);
  }
  HeldFolder* folder = DriveRoot(drive);
  if (!folder) return kPathNotFound;
  out.drive = drive;
  const bool absolute = !rest.empty() && IsSeparator(rest[0]);
  if (absolute) rest.remove_prefix(1);
  std::string full(rest);
  if (!absolute && drive == current_) {
    std::string current;
    if (!CurrentDirectory(current)) return kPathNotFound;
    if (!current.empty()) full = current + "\\" + full;
  }
  // An empty folder component (the doubled backslash of "S:\\NAME", a
  // drive root joined to a name) stands for nothing; an empty last one
  // names the folder itself.
  std::vector<std::string_view> parts = Components(full);
  const std::string_view final_part = parts.back();
  parts.pop_back();
  std::erase_if(parts, [](std::string_view part) { return part.empty(); });
  parts.push_back(final_part);
  // The folder's DOS text: the drive and every component but the last.
  std::string key(1, drive);
  key += ":";
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    key += '\\';
    key += parts[k];
  }
  auto known = resolved_.find(key);
  for (size_t k = 0; known == resolved_.end() && k + 1 < parts.size(); ++k) {
    std::string form;
    bool wild = false;
    if (parts[k].empty() || !FormComponent(parts[k], form, &wild) || wild) return kPathNotFound;
    std::optional<DirStamp> parent = stamps.Find(*folder);
    struct stat child;
    const std::string host = cache_.LookupFolder(*folder, form, parent, child);
    if (parent) stamps.Put(*folder, *parent);
    if (host.empty()) return kPathNotFound;
    folder = Hold(folder, host, child);
    if (!folder) return kPathNotFound;
    stamps.Put(*folder, DirStamp::Of(child));
  }
  if (known != resolved_.end()) {
    folder = known->second;
  } else {
    resolved_.emplace(key, folder);
  }
  out.folder = folder;
  out.stamp = stamps.Find(*folder);
  const std::string_view last = parts.back();
  if (last.empty()) return 0;
  if (!FormComponent(last, out.form, &out.wildcard)) out.form.clear();
  return 0;
}

bool HostPaths::StillHeld(const HeldFolder& folder) {
  struct stat st;
  if (::stat(folder.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == folder.dev &&
      st.st_ino == folder.ino) {
    return true;
  }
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
  Place place;
  const uint16_t code = Resolve(path, place);
  if (code != 0) return code;
  drive = place.drive;
  if (place.form.empty()) {
    // "D:\" or a path ending in a separator: the folder itself.
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    if (!rest.empty() && !(rest.size() == 1 && IsSeparator(rest[0])) && !IsSeparator(rest.back())) {
      return kPathNotFound;
    }
    out = place.folder;
    return 0;
  }
  struct stat st;
  if (place.host_name.empty() ||
      Calls().fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return kPathNotFound;
  }
  out = Hold(place.folder, place.host_name, st);
  return out ? 0 : kPathNotFound;
}

}  // namespace dos::host
