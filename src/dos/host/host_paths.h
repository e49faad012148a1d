// Where DOS paths lead on the host: drive letters mapped to host folders, the
// current drive and directory from the working directory, and the folders of
// a path held open as descriptors, so that the machine's calls work relative
// to the folder itself (openat, unlinkat, renameat2) and never walk a path
// twice within one call.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dos/drive_paths.h"
#include "dos/held_folders.h"
#include "dos/host/dir_cache.h"
#include "dos/host/held_folder.h"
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

class HostPaths : public DrivePaths<HostPaths, std::string, HeldFolder*, Place, CallStamps> {
 public:
  // `mapped`: drive letters (capitals) to host folders; C: is "/" unless
  // mapped otherwise. `working_directory`: the process's own.
  HostPaths(const std::map<char, std::string>& mapped, const std::string& working_directory);
  ~HostPaths();
  HostPaths(const HostPaths&) = delete;
  HostPaths& operator=(const HostPaths&) = delete;

  // No system call.
  const std::string* DriveFolder(char letter) const;

  // The DOS path of a host path ("/var/spool/in" is "C:\\VAR\\SPOOL\\IN"):
  // the drive whose mapped folder holds it with the most components, then
  // the DOS form of each component below, each of which must lead back to
  // the same host entry, and a folder that is there must be the one the DOS
  // path resolves to. False, with the sentence that says why and what to do,
  // when it cannot be given.
  bool DosPathOf(const std::string& host, std::string& dos_path, std::string& refusal);

  DirCache& cache() { return cache_; }

 private:
  friend class DrivePaths<HostPaths, std::string, HeldFolder*, Place, CallStamps>;

  // The primitives the paths are written over (drive_paths.h): every folder
  // is held open, so that the machine's calls work relative to it.
  std::optional<HeldFolder*> Root(char drive);
  bool Child(HeldFolder*& folder, const std::string& form, CallStamps& stamps);
  // A held folder stays valid until StillHeld finds it replaced.
  bool Kept(HeldFolder*) const { return true; }
  void Walked(Place& out, CallStamps& stamps) const;
  uint16_t Look(Place& place, CallStamps* stamps);
  bool Into(const Place& place, HeldFolder*& folder);
  bool CurrentStart(HeldFolder*& folder, std::string& below);
  bool CurrentStep(HeldFolder*& folder, const std::string& name, std::string& form);
  bool CurrentKept() const;
  uint64_t Generation() const { return held_.generation(); }
  bool StillNames(const HeldFolder& folder) const;
  void Forget(const HeldFolder& folder) { held_.Forget(folder); }

  // The held record of the folder `name` inside `parent` (the drive's folder
  // itself for a null parent) whose stat is `st`: the one held already when
  // it is still that folder, else the folder opened afresh. Null when it
  // cannot be opened as that folder.
  HeldFolder* Hold(HeldFolder* parent, const std::string& name, const struct stat& st);
  HeldFolder* DriveRoot(char letter);

  std::string cwd_;  // the working directory, links resolved; empty: no drive holds it
  HeldFolders<std::string, HeldFolder> held_;
  DirCache cache_;
};

}  // namespace dos::host

namespace dos {
extern template class DrivePaths<host::HostPaths, std::string, host::HeldFolder*, host::Place,
                                 host::CallStamps>;
}  // namespace dos
