// The DOS paths of a machine resolved to its host's folders, written once
// over the host's own lookups: the walk of a path through the drive map
// (path_walk.h) with the last few paths walked kept, the look at the last
// component, a completed directory path as its folder, the current
// directory, read once, and the re-check of a held folder before a delivery.
// The definitions are in drive_paths_calls.h, which only the host's own
// file that instantiates its paths includes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "dos/mapped_drives.h"
#include "dos/path_walk.h"

namespace dos {

// The stamps of a host that reads none within a call.
struct NoStamps {};

// `Host` derives from DrivePaths<Host, ...> and gives, for its `Folder` (the
// folder of a place) and `Text` (a host path):
//   std::optional<Folder> Root(char drive)
//       the drive's folder; none when there is no such drive, or it cannot
//       be reached
//   bool Child(Folder& folder, const std::string& form, Stamps& stamps)
//       steps into the folder that the DOS form names in `folder`; false
//       when there is none
//   bool Kept(const Folder& folder)
//       whether a folder found by an earlier walk may serve again as it is;
//       one that may not is walked to afresh
//   void Walked(Place& out, Stamps& stamps)
//       the host's part of a place just walked to (its entry not read yet)
//   uint16_t Look(Place& place, Stamps* stamps)
//       looks the last component's form up in the place's folder: 0, or the
//       DOS code of a folder that could not be read
//   bool Into(const Place& place, Folder& folder)
//       the folder the looked-up last component names; false when it names
//       none
//   bool CurrentStart(Folder& folder, Text& below)
//       the current drive's folder, and the working directory below it;
//       false when no drive holds the working directory
//   bool CurrentStep(Folder& folder, const Text& name, std::string& form)
//       the DOS form of one component of the working directory, which must
//       lead back to it, and the step into it
//   bool CurrentKept()
//       after a current directory that could not be given: whether that
//       stands (false after a failure to look, which is asked again)
//   uint64_t Generation()
//       moves on whenever a folder found is forgotten or replaced: every
//       walk kept before is walked again
// and, where it holds its folders (StillHeld):
//   bool StillNames(const Record& folder)
//       whether the folder's host path still names that folder
//   void Forget(const Record& folder)
//       the folder is no longer held under its path
template <class Host, class Text, class Folder, class Place, class Stamps = NoStamps>
class DrivePaths : public DriveTable<Text, Folder> {
 public:
  // The current directory of the current drive in DOS form (no drive, no
  // leading backslash, "" at the root); false when no drive holds the working
  // directory or a component of it has no DOS form that leads back to it.
  bool CurrentDirectory(std::string& text);

  // Resolves every folder of a DOS path; the last component is formed and
  // looked up but need not exist. Returns 0, or the DOS code of the failure:
  // 3 for a folder that does not resolve or a drive that does not exist.
  // `stamps` carries what the host read of the folders within one machine
  // call, so that a call resolving two paths reads the folders they share
  // once.
  uint16_t Resolve(std::string_view path, Place& out, Stamps& stamps);
  uint16_t Resolve(std::string_view path, Place& out);
  // Two paths of one call (a rename's): the folders they share are read once.
  uint16_t ResolveBoth(std::string_view a, std::string_view b, Place& first, Place& second);
  // The same without the look at the last component, for a caller that first
  // asks whether the name is one of the machine's own made files; LookUp
  // takes the look afterwards.
  uint16_t ResolveFolderOf(std::string_view path, Place& out);
  uint16_t LookUp(Place& place, Stamps* stamps = nullptr);
  // A completed directory path ("D:\", "D:\OUT") as its folder: the path
  // itself must name a folder. 0 or code 3.
  uint16_t ResolveFolder(std::string_view path, Folder& out, char& drive);

  // Each folder is resolved once per run and held. Before a file is
  // delivered into a folder or taken out of it, one look tells whether the
  // folder's host path still names the held folder (`StillNames(folder)`
  // of the host); when it does not (the folder was renamed or replaced), the
  // folder is forgotten (`Forget(folder)`, which moves the generation on),
  // and the next resolution of a path through it finds its successor.
  template <class Record>
  bool StillHeld(const Record& folder);

 protected:
  DrivePaths() = default;
  ~DrivePaths() = default;

 private:
  Host& host() { return static_cast<Host&>(*this); }
  uint16_t Walk(std::string_view path, Place& out, Stamps& stamps);

  // The last paths walked; forgotten when the generation moves on.
  WalkMemo<Folder> walked_;
};

}  // namespace dos
