// Where DOS paths lead on the host: drive letters mapped to host folders, the
// current drive and directory from the working directory, and the folders of
// a path held open as descriptors, so that the machine's calls work relative
// to the folder itself (openat, unlinkat, renameat2) and never walk a path
// twice within one call.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host/dir_cache.h"
#include "dos/host/held_folder.h"
#include "dos/mapped_drives.h"
#include "dos/path_walk.h"

namespace dos::host {

// The path with every link resolved; empty when it does not resolve.
std::string RealPath(const std::string& path);

struct Place : DosPlace<HeldFolder*, std::string> {
  struct stat entry {};           // with a host_name: its lstat, taken when found
  std::optional<DirStamp> stamp;  // the folder's stamp, when read on the way

  // The name the last component has on the host: the entry found, or the
  // form itself for a name that is not there yet.
  const std::string& name_on_host() const { return host_name.empty() ? form : host_name; }
  std::string host_path() const { return JoinHost(folder->path, name_on_host()); }
};

class HostPaths : public DriveTable<std::string, HeldFolder*> {
 public:
  // `mapped`: drive letters (capitals) to host folders; C: is "/" unless
  // mapped otherwise. `working_directory`: the process's own.
  HostPaths(const std::map<char, std::string>& mapped, const std::string& working_directory);
  ~HostPaths();
  HostPaths(const HostPaths&) = delete;
  HostPaths& operator=(const HostPaths&) = delete;

  // No system call.
  const std::string* DriveFolder(char letter) const;

  // The current directory of the current drive in DOS form (no drive, no
  // leading backslash, "" at the root); false when no drive holds the working
  // directory or a component of it has no DOS form that leads back to it.
  bool CurrentDirectory(std::string& text);

  // Resolves every folder of a DOS path and holds it; the last component is
  // formed and looked up but need not exist. Returns 0, or the DOS code of
  // the failure: 3 for a folder that does not resolve or a drive that does
  // not exist. `stamps` carries the folder stamps read within one machine
  // call, so that a call resolving two paths reads the folders they share
  // once.
  uint16_t Resolve(std::string_view path, Place& out, CallStamps& stamps);
  uint16_t Resolve(std::string_view path, Place& out);
  // The same without the look at the last component, for a caller that first
  // asks whether the name is one of the machine's own made files; LookUp
  // takes the look afterwards.
  uint16_t ResolveFolderOf(std::string_view path, Place& out);
  uint16_t LookUp(Place& place, CallStamps* stamps = nullptr);
  // A completed directory path ("D:\", "D:\OUT") as a held folder: the path
  // itself must name a folder. 0 or code 3.
  uint16_t ResolveFolder(std::string_view path, HeldFolder*& out, char& drive);

  // The DOS path of a host path ("/var/spool/in" is "C:\\VAR\\SPOOL\\IN"):
  // the drive whose mapped folder holds it with the most components, then
  // the DOS form of each component below, each of which must lead back to
  // the same host entry, and a folder that is there must be the one the DOS
  // path resolves to. False, with the sentence that says why and what to do,
  // when it cannot be given.
  bool DosPathOf(const std::string& host, std::string& dos_path, std::string& refusal);

  // Each folder is resolved once per run and held. Before a file is
  // delivered into a folder or taken out of it, one stat tells whether the
  // folder's host path still names the held folder; when it does not (the
  // folder was renamed or replaced), the folder is forgotten, and the next
  // resolution of a path through it finds its successor.
  bool StillHeld(const HeldFolder& folder);

  DirCache& cache() { return cache_; }

 private:
  uint16_t Walk(std::string_view path, Place& out, CallStamps& stamps);

  // The held record of the folder `name` inside `parent` (the drive's folder
  // itself for a null parent) whose stat is `st`: the one held already when
  // it is still that folder, else the folder opened afresh. Null when it
  // cannot be opened as that folder.
  HeldFolder* Hold(HeldFolder* parent, const std::string& name, const struct stat& st);
  HeldFolder* DriveRoot(char letter);

  std::string cwd_;  // the working directory, links resolved; empty: no drive holds it
  // The last paths walked; forgotten when a folder found is forgotten or
  // replaced.
  WalkMemo<HeldFolder*> walked_;
  uint64_t generation_ = 0;
  std::map<std::string, std::unique_ptr<HeldFolder>> held_;  // by host path
  std::vector<std::unique_ptr<HeldFolder>> retired_;         // replaced, still pointed at
  DirCache cache_;
};

}  // namespace dos::host
