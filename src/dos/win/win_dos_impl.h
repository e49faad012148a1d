// The state of the Windows machine, shared by the files that implement it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/cause.h"
#include "dos/failure_record.h"

#include "dos/new_files.h"
#include "dos/time_carry.h"
#include "dos/win/win_dos.h"
#include "dos/win/win_errors.h"
#include "dos/win/win_paths.h"
#include "dos/win/win_time.h"

namespace dos::win {

// An open handle. A handle on a file the machine made works on that file's
// body, which all its handles share; any other handle has a Windows handle
// of its own. Every handle keeps its own file pointer.
struct WinFile {
  HANDLE h = INVALID_HANDLE_VALUE;  // own handle; none for a handle on a made file
  NewFile* made = nullptr;
  uint8_t access = kReadWrite;
  char drive = 'C';
  std::wstring folder;
  std::wstring name;  // the host name in the folder
  uint64_t position = 0;
  bool writable = false;  // the handle is open for writing
  std::string dos_path;   // the path it was opened by, for the record of a failure
};

// The host side of a made file: its hidden name and the handle on it.
struct Body {
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring folder;
  std::wstring hidden;  // empty once published
};

// Where a find first / find next stands.
struct Search {
  std::wstring folder;
  uint64_t token = 0;
  std::string pattern;
  std::string last;  // DOS form of the last entry returned
  uint8_t attribute = 0;
};

// Sharing for a file the machine reads: others may read and delete, never
// write, so a producer still writing a file keeps it from being opened.
constexpr DWORD kShareReaders = FILE_SHARE_READ | FILE_SHARE_DELETE;

inline HANDLE BodyHandle(const NewFile& file) { return reinterpret_cast<HANDLE>(file.body); }

struct WinDos::Impl final : FailureRecord::Paths {
  explicit Impl(WinConfig c);

  WinConfig config;
  WinPaths paths;
  CharDevice* console = nullptr;
  CharDevice* printer = nullptr;
  CharDevice* plain = nullptr;
  bool std_closed[5] = {};

  std::map<Handle, WinFile> files;
  uint16_t last_error = 0;

  // Files made and not yet published, and their bodies.
  NewFiles made;
  std::map<HANDLE, Body> bodies;
  std::map<std::wstring, uint64_t> folder_tokens;
  std::set<std::wstring> swept;  // folders whose leftovers are gone
  std::string run;               // this run, in the hidden names of its bodies
  uint64_t hidden_count = 0;

  // Folders held for the run: their handles, by volume and file index.
  std::map<std::pair<uint64_t, uint64_t>, HANDLE> held;

  std::map<uint64_t, Search> searches;
  uint64_t next_search = 1;
  std::map<char, FreeSpace> space;

  // The date and time carry-over of a copy.
  TimeCarry<Ticks> time_carry;

  Status Fail(uint16_t code, uint16_t extended = 0) {
    last_error = extended ? extended : code;
    Record(ReasonOfCode(code, extended));
    return Status::Fail(code);
  }
  // The status of a failed Win32 call (GetLastError() unless given).
  Status FailWin32(DWORD error);
  Status FailLast() { return FailWin32(GetLastError()); }
  // Another process holds the file open: a sharing violation, which the
  // program meets as a hardware error whatever the call.
  Status SharingViolation() {
    last_error = kExtSharingViolation;
    Record("another process has the file open (a sharing violation)");
    return Status::Critical(kCritGeneralFailure);
  }

  // The record of the last failure, written once for every host
  // (dos/failure_record.h); this machine says where paths lead
  // (win_cause.cpp).
  FailureRecord failure_record;
  Cause listing_failed;
  std::vector<std::string> told;  // lines for the host's error stream
  void Begin(const char* verb, const std::string& path, bool anew = true,
             const std::string& to = {});
  void Begin(const char* verb, Handle handle, bool anew = true);
  void Record(const std::string& reason);
  std::string HostPathFor(const std::string& dos_path) override;
  bool PathsOf(Handle handle, std::string& dos_path, std::string& host_path) override;
  static std::string ReasonOfWin32(DWORD error);
  static std::string ReasonOfCode(uint16_t code, uint16_t extended);

  WinFile* File(Handle handle) {
    auto it = files.find(handle);
    return it == files.end() ? nullptr : &it->second;
  }
  Handle NextHandle() const;
  // The handle a DOS handle reads and writes through; none for a made file
  // with no body yet.
  HANDLE Os(const WinFile& file) const { return file.made ? BodyHandle(*file.made) : file.h; }
  uint64_t FolderToken(const std::wstring& folder);
  // Whether one of the machine's own handles has the file (volume, index)
  // open for writing: then a sharing violation is no sign of another writer.
  bool OwnWriter(uint64_t volume, uint64_t index);

  // Made files (win_publish.cpp).
  NewFile* MadeAt(const Place& place);
  // Sweeps away what gone runs left in the folder (once per folder).
  void SweepLeftovers(const std::wstring& folder);
  // Gives the file a body under a hidden name; a date and time set before
  // reach it.
  Status MakeBody(NewFile& file);
  // Gives the file its name, never replacing what stands there: code 5
  // with extended error 80 when the name is taken.
  Status Publish(NewFile& file);
  // The record and, unless published, the body go.
  void Discard(NewFile& file);
  // Publishes every made file not yet published; the first failure is
  // returned.
  Status PublishAll();

  // The built-in command interpreter and host programs (win_exec.cpp).
  Status BuiltinDir(WinDos& dos, const std::string& tail);
  Status RunHostProgram(const std::wstring& host_path, const std::string& tail);
};

}  // namespace dos::win
