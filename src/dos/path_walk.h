// The walk of a DOS path ("D:\A\B\NAME.EXT") to the host folder of its last
// component, written once over what a host gives: the folder of a drive, the
// current directory, and the step from a folder into the folder that a DOS
// form names in it. A folder once found is kept by its DOS text ("D:\A\B"),
// so that a run over many names in one folder walks the path once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii.h"
#include "dos/dos.h"
#include "dos/dos_name.h"

namespace dos {

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a path, split at either separator; empty ones stay.
std::vector<std::string_view> PathComponents(std::string_view text);

// The drive letter a path begins with ("D:"), taken off it, in capitals;
// `current` when it names none.
char TakeDrive(std::string_view& path, char current);

// Whether a path that resolved to a folder with no last component names the
// folder itself: a drive ("D:"), its root ("D:\") or a path that ends in a
// separator ("D:\OUT\"). "D:\OUT\." and the like do not.
bool NamesItsFolder(std::string_view path);

// A DOS path taken apart against the drive map: what the walk gives, and the
// host entry the look at the last component finds. A host's place adds what
// it read of that entry.
template <class Folder, class HostName>
struct DosPlace {
  char drive = 0;
  Folder folder{};        // the folder of the last component
  std::string form;       // DOS form of the last component; empty when it has none
  bool wildcard = false;  // the last component holds * or ?
  HostName host_name;     // the host entry that has the form, or empty
};

// A path below a drive's root ("A\\B\NAME", the current directory put in
// front of a relative one) taken apart: the folder components without the
// empty ones (a doubled backslash stands for nothing), the last component
// (empty when the path names the folder itself), and the DOS text of the
// folder, the key its walk is kept by.
class FolderText {
 public:
  // `below_root` must outlive the text.
  FolderText(char drive, std::string_view below_root);
  FolderText(const FolderText&) = delete;
  FolderText& operator=(const FolderText&) = delete;

  // Made when asked: a walk that finds its folder kept by its key needs
  // only the key and the last component.
  std::vector<std::string_view> folders() const;
  std::string_view last() const { return last_; }
  const std::string& key() const { return key_; }

 private:
  std::string_view folder_part_;  // what comes before the last component
  std::string_view last_;
  std::string key_;
};

// The walk. `resolved` keeps the folders found, by their DOS text; `out`
// (a host's place: drive, folder, form, wildcard) gets the folder and the
// DOS form of the last component. The host gives:
//   root(drive)        std::optional<Folder>: the drive's folder, none when
//                      there is no such drive
//   current(text)      bool: the current directory of the current drive
//   child(folder, form) bool: steps `folder` into the folder `form` names
//                      in it; false when there is none
//   valid(folder)      bool: whether a folder kept from an earlier walk, or
//                      just walked to, is still a folder; one that is not is
//                      walked to afresh
// Returns 0, or kPathNotFound for a drive that does not exist or a folder
// that does not resolve.
template <class Place, class Folder, class Root, class Current, class Child, class Valid>
uint16_t WalkDosPath(std::string_view path, char current_drive,
                     std::map<std::string, Folder>& resolved, Place& out, Root&& root,
                     Current&& current, Child&& child, Valid&& valid) {
  out = Place{};
  std::string_view rest(path);
  const char drive = TakeDrive(rest, current_drive);
  std::optional<Folder> top = root(drive);
  if (!top) return kPathNotFound;
  out.drive = drive;
  const bool absolute = !rest.empty() && IsPathSeparator(rest[0]);
  if (absolute) rest.remove_prefix(1);
  std::string joined;
  std::string_view below = rest;
  if (!absolute && drive == current_drive) {
    if (!current(joined)) return kPathNotFound;
    if (!joined.empty()) {
      joined += '\\';
      joined.append(rest);
      below = joined;
    }
  }
  const FolderText text(drive, below);
  auto known = resolved.find(text.key());
  if (known != resolved.end() && !valid(known->second)) {
    resolved.erase(known);
    known = resolved.end();
  }
  if (known != resolved.end()) {
    out.folder = known->second;
  } else {
    Folder folder = std::move(*top);
    for (std::string_view part : text.folders()) {
      std::string form;
      bool wild = false;
      if (!FormComponent(part, form, &wild) || wild) return kPathNotFound;
      if (!child(folder, form)) return kPathNotFound;
    }
    if (!valid(folder)) return kPathNotFound;
    resolved.emplace(text.key(), folder);
    out.folder = std::move(folder);
  }
  if (text.last().empty()) return 0;
  if (!FormComponent(text.last(), out.form, &out.wildcard)) out.form.clear();
  return 0;
}

// The places of the last few paths walked, by their text. A walk through
// folders found already asks nothing of the host, so the same text walks to
// the same place until the host forgets or replaces a folder it has found;
// the host then moves its generation on, and every place kept before is
// walked afresh. A run names the same few paths again and again (a file's
// source and destination, call after call), and each walks once.
template <class Folder, size_t N = 4>
class WalkMemo {
 public:
  struct Kept {
    char drive = 0;
    Folder folder{};
    std::string form;
    bool wildcard = false;
  };

  // The last kept first: a run names the path it named just now most often.
  const Kept* Find(std::string_view path, uint64_t generation) const {
    for (size_t i = 0; i < N; ++i) {
      const Slot& slot = slots_[(next_ + N - 1 - i) % N];
      if (slot.used && slot.generation == generation && slot.path == path) return &slot.kept;
    }
    return nullptr;
  }
  // A path written from a drive's root ("D:\OUT\NAME") whose folder text
  // is that of a path kept: it leads to the same folder, which depends on
  // nothing but that text. `cut` gets where its last component begins.
  const Kept* FindFolder(std::string_view path, uint64_t generation, size_t& cut) const {
    cut = FolderCut(path);
    if (cut == 0) return nullptr;
    for (size_t i = 0; i < N; ++i) {
      const Slot& slot = slots_[(next_ + N - 1 - i) % N];
      if (slot.used && slot.generation == generation && slot.cut == cut &&
          path.compare(0, cut, slot.path, 0, cut) == 0) {
        return &slot.kept;
      }
    }
    return nullptr;
  }
  template <class Place>
  void Put(std::string_view path, uint64_t generation, const Place& place) {
    Slot& slot = slots_[next_];
    next_ = (next_ + 1) % N;
    slot.used = true;
    slot.generation = generation;
    slot.path.assign(path);
    slot.cut = FolderCut(path);
    slot.kept.drive = place.drive;
    slot.kept.folder = place.folder;
    slot.kept.form.assign(place.form);
    slot.kept.wildcard = place.wildcard;
  }

 private:
  // Where the last component of a path from a drive's root begins (after
  // the last backslash); 0 for any other path.
  static size_t FolderCut(std::string_view path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return 0;
    size_t cut = path.size();
    while (!IsPathSeparator(path[cut - 1])) --cut;
    return cut;
  }

  struct Slot {
    bool used = false;
    uint64_t generation = 0;
    std::string path;
    size_t cut = 0;  // FolderCut of the path
    Kept kept;
  };
  std::array<Slot, N> slots_{};
  size_t next_ = 0;
};

// A completed directory path ("D:\", "D:\OUT") as its folder: the folder of
// a path with no last component, else the folder the last component names.
// `resolve(path, place)` resolves the path and looks up its last component;
// `into(place, folder)` gives the folder the component names, false when it
// names none.
template <class Place, class Folder, class Resolve, class Into>
uint16_t ResolveFolderPath(std::string_view path, Folder& out, char& drive, Resolve&& resolve,
                           Into&& into) {
  Place place;
  if (const uint16_t code = resolve(path, place)) return code;
  drive = place.drive;
  if (!place.form.empty()) return into(place, out) ? 0 : kPathNotFound;
  if (!NamesItsFolder(path)) return kPathNotFound;
  out = place.folder;
  return 0;
}

// The DOS text of a host path below a drive's folder ("" at the root), the
// components joined by backslashes. `step(name, form)` gives the DOS form of
// one host component and steps into it; false when it has none, or its form
// does not lead back to it, or it is not a folder. Empty components (doubled
// separators) stand for nothing.
template <class Text, class IsSeparator, class Step>
bool DosTextBelow(const Text& below, IsSeparator&& is_separator, Step&& step, std::string& text) {
  text.clear();
  size_t from = 0;
  while (from < below.size()) {
    size_t to = from;
    while (to < below.size() && !is_separator(below[to])) ++to;
    const Text name = below.substr(from, to - from);
    from = to + 1;
    if (name.empty()) continue;
    std::string form;
    if (!step(name, form)) return false;
    if (!text.empty()) text += '\\';
    text += form;
  }
  return true;
}

}  // namespace dos
