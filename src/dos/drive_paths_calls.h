// The definitions of DrivePaths (drive_paths.h), for the host's own file that
// instantiates its paths: the other files of a machine call them as they
// call any function of that file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "dos/dos_name.h"
#include "dos/drive_paths.h"
#include "dos/path_walk.h"

namespace dos {

// Turns DOS paths into a host's folders through two stages: Walk finds the folder and forms the
// last component, then LookUp asks the host what that component names. Resolve joins both, and
// ResolveFolder goes one step further, into the named folder itself. Walk answers from the kept
// walks where the generation and the host's Kept allow it, and otherwise goes component by
// component. StillHeld undoes that memory when a held folder has lost its path.
template <class Host, class Text, class Folder, class Place, class Stamps>
bool DrivePaths<Host, Text, Folder, Place, Stamps>::CurrentDirectory(std::string& text) {
  return this->KeptCurrentDirectory(text, [&](std::string& dos_text, bool& keep) {
    Folder folder{};
    Text below;
    // Each step moves `folder` down one component, so CurrentStart must have set it to the drive's
    // folder before the first one.
    const auto step = [&](const Text& name, std::string& form) {
      return host().CurrentStep(folder, name, form);
    };
    const auto separator = [](auto c) { return c == '\\' || c == '/'; };
    const bool known =
        host().CurrentStart(folder, below) && DosTextBelow(below, separator, step, dos_text);
    // A failure is kept only if the host says it stands; after a mere failure to look, the next
    // call asks again.
    keep = known || host().CurrentKept();
    return known;
  });
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::Resolve(std::string_view path, Place& out,
                                                                Stamps& stamps) {
  // A failed walk returns before the look, since `out` then has no folder to look in.
  if (const uint16_t code = Walk(path, out, stamps)) return code;
  return LookUp(out, &stamps);
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::Resolve(std::string_view path, Place& out) {
  Stamps stamps;
  return Resolve(path, out, stamps);
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::ResolveBoth(std::string_view a,
                                                                    std::string_view b,
                                                                    Place& first, Place& second) {
  Stamps stamps;
  // When the first path fails, the second is not walked and `second` stays as it was.
  if (const uint16_t code = Resolve(a, first, stamps)) return code;
  return Resolve(b, second, stamps);
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::ResolveFolderOf(std::string_view path,
                                                                        Place& out) {
  Stamps stamps;
  return Walk(path, out, stamps);
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::LookUp(Place& place, Stamps* stamps) {
  // Cleared before the early return, so a wildcard or an empty form gives code 0 with no host
  // name. Success alone doesn't mean that the file exists.
  place.host_name.clear();
  if (place.form.empty() || place.wildcard) return 0;
  return host().Look(place, stamps);
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::ResolveFolder(std::string_view path,
                                                                      Folder& out, char& drive) {
  const auto resolve = [&](std::string_view p, Place& place) { return Resolve(p, place); };
  const auto into = [&](const Place& place, Folder& folder) { return host().Into(place, folder); };
  return ResolveFolderPath<Place>(path, out, drive, resolve, into);
}

template <class Host, class Text, class Folder, class Place, class Stamps>
template <class Record>
bool DrivePaths<Host, Text, Folder, Place, Stamps>::StillHeld(const Record& folder) {
  // The entries are matched by address below, so `folder` must be the held record itself; for an
  // equal copy none would be erased.
  if (host().StillNames(folder)) return true;
  std::erase_if(this->resolved_, [&](const auto& found) { return &*found.second == &folder; });
  host().Forget(folder);
  return false;
}

template <class Host, class Text, class Folder, class Place, class Stamps>
uint16_t DrivePaths<Host, Text, Folder, Place, Stamps>::Walk(std::string_view path, Place& out,
                                                             Stamps& stamps) {
  const uint64_t generation = host().Generation();
  // A path walked before through the folders found now: the same place, and
  // no look at the host, as the walk itself would make none.
  if (const auto* kept = walked_.Find(path, generation); kept && host().Kept(kept->folder)) {
    // Every field set as a walk sets it, the texts in place.
    out.drive = kept->drive;
    out.folder = kept->folder;
    out.form.assign(kept->form);
    out.wildcard = kept->wildcard;
    out.host_name.clear();
    // Needed on a kept walk too, because the stamps belong to this call and not to the one that
    // walked the path first.
    host().Walked(out, stamps);
    return 0;
  }
  // Another name in a folder walked before: only the name is formed.
  size_t cut = 0;
  // With "C:\OUT\A.TXT" kept, "C:\OUT\B.TXT" gets a cut of 7, and only "B.TXT" is formed.
  if (const auto* kept = walked_.FindFolder(path, generation, cut);
      kept && host().Kept(kept->folder)) {
    out.drive = kept->drive;
    out.folder = kept->folder;
    if (!FormComponent(path.substr(cut), out.form, &out.wildcard)) out.form.clear();
    // A name without a DOS form is no failure here: its empty form makes LookUp return 0 without
    // asking the host.
    out.host_name.clear();
    host().Walked(out, stamps);
    walked_.Put(path, generation, out);
    return 0;
  }
  const auto root = [&](char drive) { return host().Root(drive); };
  const auto current = [&](std::string& text) { return CurrentDirectory(text); };
  const auto child = [&](Folder& folder, const std::string& form) {
    return host().Child(folder, form, stamps);
  };
  const auto valid = [&](const Folder& folder) { return host().Kept(folder); };
  const uint16_t code =
      WalkDosPath(path, this->current_, this->resolved_, out, root, current, child, valid);
  // Failures aren't kept, so a folder made later is found by the next walk.
  if (code == 0) {
    host().Walked(out, stamps);
    // The generation is read afresh, as the walk may have moved it on since the start.
    walked_.Put(path, host().Generation(), out);
  }
  return code;
}

}  // namespace dos
