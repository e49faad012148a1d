// The state of the host machine, shared by the files that implement it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "dos/host/host_dos.h"
#include "dos/host/host_errors.h"
#include "dos/host/host_paths.h"

namespace dos::host {

// An open file: its descriptor and the folder it lies in.
struct HostFile {
  int fd = -1;
  uint8_t access = kReadWrite;
  char drive = 'C';
  HeldFolder* folder = nullptr;
};

// Where a find first / find next stands.
struct Search {
  HeldFolder* folder = nullptr;
  std::string pattern;
  std::string last;  // DOS form of the last entry returned
  uint8_t attribute = 0;
};

struct HostDos::Impl {
  explicit Impl(HostConfig c)
      : config(std::move(c)), paths(config.drives, config.working_directory) {}

  HostConfig config;
  HostPaths paths;
  CharDevice* console = nullptr;
  CharDevice* printer = nullptr;
  bool std_closed[5] = {};

  std::map<Handle, HostFile> files;
  uint16_t last_error = 0;

  // Folders held for the run (hold_folder): open descriptors with a lock.
  std::map<std::pair<dev_t, ino_t>, int> locked;

  std::map<uint64_t, Search> searches;
  uint64_t next_search = 1;

  // The free space of each drive, read once.
  std::map<char, FreeSpace> space;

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
    const MappedError mapped = MapErrno(err);
    last_error = mapped.extended;
    return mapped.status;
  }

  HostFile* File(Handle handle) {
    auto it = files.find(handle);
    return it == files.end() ? nullptr : &it->second;
  }
  Handle NextHandle() const;

  // The built-in command interpreter and host programs.
  Status BuiltinDir(HostDos& dos, const std::string& tail);
  Status RunHostProgram(const std::string& host_path, const std::string& tail);
};

}  // namespace dos::host
