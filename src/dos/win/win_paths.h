// Where DOS paths lead on Windows: the real drive letters, each of which a
// TARNWICK_DRIVE_<L> variable may map to a folder instead; the current drive
// and directory from the process's own; every component found through the
// DOS forms of the host names (case-insensitive, as the file system is, and
// never through the volume's own 8.3 aliases).
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dos/drive_paths.h"
#include "dos/path_walk.h"
#include "dos/win/win_dir_cache.h"

namespace dos::win {

struct Place : DosPlace<std::wstring, std::wstring> {
  WIN32_FILE_ATTRIBUTE_DATA entry{};  // with a host_name: its attributes, read when found

  const std::wstring name_on_host() const;
  std::wstring host_path() const { return JoinHost(folder, name_on_host()); }
  bool is_directory() const { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool is_link() const { return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool read_only() const { return (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0; }
};

class WinPaths : public DrivePaths<WinPaths, std::wstring, std::wstring, Place> {
 public:
  // `mapped`: drive letters (capitals) to host folders; every other letter
  // is the real drive of that letter where Windows has one.
  // `working_directory`: the process's own.
  WinPaths(const std::map<char, std::wstring>& mapped, const std::wstring& working_directory);

  // The host folder of a drive: a mapped folder or the drive's root.
  std::optional<std::wstring> DriveFolder(char letter) const;

  DirCache& cache() { return cache_; }

 private:
  friend class DrivePaths<WinPaths, std::wstring, std::wstring, Place>;

  // The primitives the paths are written over (drive_paths.h): a folder is
  // its host path, and one found earlier and gone since is walked to afresh.
  std::optional<std::wstring> Root(char drive) const { return DriveFolder(drive); }
  bool Child(std::wstring& folder, const std::string& form, NoStamps&);
  bool Kept(const std::wstring& folder) const;
  void Walked(Place& out, NoStamps&) const { out.entry = {}; }
  uint16_t Look(Place& place, NoStamps*);
  bool Into(const Place& place, std::wstring& folder) const;
  bool CurrentStart(std::wstring& folder, std::wstring& below) const;
  bool CurrentStep(std::wstring& folder, const std::wstring& name, std::string& form);
  bool CurrentKept() const { return true; }
  uint64_t Generation() const { return 0; }

  std::wstring cwd_;  // the working directory; empty: no drive holds it
  DirCache cache_;
};

// Whether two host paths are the same text, case aside.
bool SameHostText(std::wstring_view a, std::wstring_view b);

}  // namespace dos::win

namespace dos {
extern template class DrivePaths<win::WinPaths, std::wstring, std::wstring, win::Place>;
}  // namespace dos
