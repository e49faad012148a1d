// The state of the host machine, shared by the files that implement it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "dos/host/dir_cache.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_errors.h"

namespace dos::host {

struct OpenFile {
  int fd = -1;
  uint8_t access = kReadWrite;
  char drive = 'C';
};

// A DOS path taken apart against the drive map.
struct Resolved {
  char drive = 0;
  std::string folder;     // host folder of the last component
  std::string form;       // DOS form of the last component (may be empty)
  bool wildcard = false;  // the last component holds * or ?
  std::string host_name;  // the existing host entry for form, or empty
  struct stat entry {};   // with a host_name: its lstat, taken when found
  std::optional<DirStamp> stamp;  // folder's stamp, when read on the way
  std::string host_path() const { return JoinHost(folder, host_name.empty() ? form : host_name); }
};

struct Search {
  std::string folder;
  std::string pattern;
  std::string last;  // DOS form of the last entry returned
  uint8_t attribute = 0;
};

struct HostDos::Impl {
  HostConfig config;
  CharDevice* console = nullptr;
  CharDevice* printer = nullptr;

  std::map<char, std::string> drives;  // letter to host folder, C: included
  char current = 'C';
  std::string cwd_real;                // working directory, links resolved
  bool std_closed[5] = {};

  std::map<Handle, OpenFile> files;
  DirCache cache;
  uint16_t last_error = 0;

  // Folders held for the run (hold_folder): open descriptors with a lock.
  std::map<std::pair<dev_t, ino_t>, int> held;

  std::map<uint64_t, Search> searches;
  uint64_t next_search = 1;

  // The words and exact stamp of the last get file time.
  struct LastGet {
    bool valid = false;
    Handle handle = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    timespec mtime{};
  } last_get;

  Status Fail(uint16_t code, uint16_t extended = 0) {
    last_error = extended ? extended : code;
    return Status::Fail(code);
  }
  Status FailErrno(int err) {
    MappedError m = MapErrno(err);
    last_error = m.extended;
    return m.status;
  }

  bool DriveFolder(char letter, std::string& folder) const;
  // Resolves every directory of a DOS path; the last component is formed
  // and looked up but need not exist. On failure returns a failed status
  // (code 3 for a directory that does not resolve).
  Status Resolve(const std::string& path, Resolved& out);
  // The same, reading each folder's stamp at most once across the paths
  // that one machine call resolves with the same `stamps`.
  Status Resolve(const std::string& path, Resolved& out, CallStamps& stamps);
  // A completed directory path as a host folder.
  Status ResolveFolder(const std::string& path, std::string& folder, char& drive);
  // The current directory of the current drive, in DOS form.
  bool CurrentDirText(std::string& text);

  OpenFile* File(Handle h) {
    auto it = files.find(h);
    return it == files.end() ? nullptr : &it->second;
  }
  Handle NextHandle() const;

  // The built-in command interpreter and host programs.
  Status BuiltinDir(HostDos& dos, const std::string& tail);
  Status RunHostProgram(const std::string& host_path, const std::string& tail);
};

}  // namespace dos::host
