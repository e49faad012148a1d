// Where DOS paths lead on Windows: the real drive letters, each of which a
// TARNWICK_DRIVE_<L> variable may map to a folder instead; the current drive
// and directory from the process's own; every component found through the
// DOS forms of the host names (case-insensitive, as the file system is, and
// never through the volume's own 8.3 aliases).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dos/mapped_drives.h"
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

class WinPaths : public DriveTable<std::wstring, std::wstring> {
 public:
  // `mapped`: drive letters (capitals) to host folders; every other letter
  // is the real drive of that letter where Windows has one.
  // `working_directory`: the process's own.
  WinPaths(const std::map<char, std::wstring>& mapped, const std::wstring& working_directory);

  // The host folder of a drive: a mapped folder or the drive's root.
  std::optional<std::wstring> DriveFolder(char letter) const;

  // The current directory of the current drive in DOS form (no drive, no
  // leading backslash, "" at the root); false when no drive holds the working
  // directory or a component of it has no DOS form that leads back to it.
  bool CurrentDirectory(std::string& text);

  // Resolves every folder of a DOS path; the last component is formed and
  // looked up but need not exist. Returns 0, or 3 for a folder that does not
  // resolve or a drive that does not exist.
  uint16_t Resolve(std::string_view path, Place& out);
  // The same without the look at the last component; LookUp takes it.
  uint16_t ResolveFolderOf(std::string_view path, Place& out);
  uint16_t LookUp(Place& place);
  // A completed directory path ("D:\", "D:\OUT") as its host folder.
  uint16_t ResolveFolder(std::string_view path, std::wstring& folder, char& drive);

  DirCache& cache() { return cache_; }

 private:
  uint16_t Walk(std::string_view path, Place& out);

  std::wstring cwd_;  // the working directory; empty: no drive holds it
  DirCache cache_;
};

// Whether two host paths are the same text, case aside.
bool SameHostText(std::wstring_view a, std::wstring_view b);

}  // namespace dos::win
