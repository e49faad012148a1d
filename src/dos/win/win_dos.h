// The DOS services on Windows: the machine written once (DriveDos) over this
// host's file primitives. The real drive letters (or folders mapped to
// them), host names seen in their DOS form, DOS error codes from Win32 ones;
// files another process writes are told by sharing, made files are born
// under hidden names and published by moves that never replace.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/char_device.h"
#include "dos/cp437_text.h"
#include "dos/dir_runner.h"
#include "dos/dos.h"
#include "dos/drive_dos.h"
#include "dos/drive_pending.h"
#include "dos/drive_sweep.h"
#include "dos/folder_hold.h"
#include "dos/win/win_dir_cache.h"
#include "dos/win/win_paths.h"
#include "dos/win/win_time.h"

namespace dos::win {

// Every letter not mapped is the real drive; the environment is in code
// page 437; the command tail is what follows the program's name on its
// command line, as it stands there.
struct WinConfig : DriveConfig<std::wstring> {
  // From the running process: TARNWICK_DRIVE_<L> variables, the current
  // directory, the environment, GetCommandLineW.
  static WinConfig FromProcess();
};

// The command tail of a command line: everything after the program's name
// (quoted or not), unchanged.
std::wstring TailOfCommandLine(const std::wstring& command_line);

// An open handle on a disk file (DriveFile), with its own Windows handle.
struct WinFile : DriveFile {
  HANDLE h = INVALID_HANDLE_VALUE;  // own handle; none for a handle on a made file
  std::wstring folder;
  std::wstring name;      // the host name in the folder
  bool writable = false;  // the handle is open for writing
};

struct WinTypes {
  using File = WinFile;
  using Folder = std::wstring;
  using Place = win::Place;
};

class WinDos final : public DriveDos<WinDos, WinTypes> {
 public:
  explicit WinDos(WinConfig config);
  ~WinDos();
  WinDos(const WinDos&) = delete;
  WinDos& operator=(const WinDos&) = delete;

  std::vector<std::string> names_without_form(const std::string& dir) override;
  std::string HostPathFor(const std::string& dos_path) override;
  Status commit_copy(Handle copy, Handle source) override {
    return records.CommitCopy(copy, source);
  }
  Status delivered_before(const std::string& path, bool& delivered) override {
    return records.DeliveredBefore(path, delivered);
  }

  // ---- The primitives the machine is written over (win_dos.cpp; see drive_dos.h) ----
  static const CodeTexts kCodeTexts;
  static const Calendar kCalendar;
  static constexpr const char* kSharingReason =
      "another process has the file open (a sharing violation)";
  void BeginCall() {}
  std::optional<Status> LookFailed(uint16_t) { return std::nullopt; }
  // The status of a failed Win32 call (GetLastError() unless given).
  Status FailWin32(DWORD error);
  Status FailLast() { return FailWin32(GetLastError()); }
  static std::string ReasonOfWin32(DWORD error);
  std::string HostPathOf(const WinFile& file) const;
  uint64_t FolderToken(const std::wstring& folder);
  std::string NoDriveReason(char letter) const;
  bool DiskSpace(char letter, uint64_t& available, uint64_t& total);
  Status CurrentDirectoryUnknown() { return Fail(kInvalidDrive); }
  bool FolderThere(const Place&) { return true; }
  DriveEntry::Kind KindOf(const Place& place) const;
  bool IsLink(const Place& place) const { return place.is_link(); }
  bool ReadOnly(const Place& place) const { return place.read_only(); }

  // A made file's host name: its DOS name's characters.
  std::wstring HostNameOf(const std::string& form) const { return WideFrom437(form); }
  Status PrepareFolder(Place& place);
  Status CutBody(NewFile& file);
  uint64_t BodySize(const NewFile& file) const;
  bool BodyEntry(const NewFile& file, DriveEntry& entry) const;
  Status NewBody(NewFile& file, Body& body, intptr_t& token);
  Status SetBodyTime(intptr_t body, int64_t ns);
  bool StillHeld(const std::wstring&) { return true; }
  Status NameBody(NewFile& file, Body& body, const std::wstring& folder);
  void RemoveBody(intptr_t token, const Body& body);

  Status CutExisting(Place& place, WinFile& file, bool& gone);
  Status OpenExisting(Place& place, uint8_t access, WinFile& file);
  Status CloseFile(WinFile& file);
  void CloseQuietly(WinFile& file);
  Status StdRead(Handle handle, char* bytes, size_t count, size_t& done);
  Status StdWrite(Handle handle, const char* bytes, size_t count, size_t& done);
  Status StdInfo(Handle handle, uint16_t& info);
  Status ReadCheck(WinFile& file);
  Status ReadAt(WinFile& file, uint64_t at, char* bytes, size_t count, size_t& done,
                bool whole = true);
  Status ReopenToWrite(WinFile& file);
  bool RoomFor(WinFile& file, uint64_t end);
  void WrittenBehind(WinFile& file, uint64_t at, size_t count);
  Status WriteAt(WinFile& file, uint64_t at, const char* bytes, size_t count, size_t& done);
  Status CutAt(WinFile& file);
  Status SizeOf(WinFile& file, uint64_t& size);
  Status TimeOf(WinFile& file, int64_t& ns);
  Status SetTime(WinFile& file, int64_t ns);
  Status Flush(WinFile& file);
  Status FlushFolder(WinFile&) { return Status::Ok(); }
  Status IdentityOf(WinFile& file, FileIdentity& identity);

  bool JustChecked(const std::string&) { return false; }
  Status BeforeRemove(Place&) { return Status::Ok(); }
  Status RemoveFile(Place& place, bool checked);
  Status MoveFile(Place& from, Place& to);
  const DirCache::Listing* ListingOf(const std::wstring& folder, const Place* first);
  bool EntryOf(const std::wstring& folder, const std::string& form,
               const DirCache::Listing::mapped_type& names, const Place* first, DriveEntry& entry);
  Status SameFile(const std::string& path, Place& place, const FileIdentity& identity, bool& same);
  std::string WhyUndeletable(const Place& place);
  Status SameFolders(const std::wstring& a, const std::wstring& b, bool& same);
  Status Hold(const std::wstring& folder);
  bool IsInterpreter(const std::string& program) const;
  Status Runnable(Place& place);
  Status RunProgram(Place& place, const std::string& tail);
  DirFolders& Folders();

  // ---- The primitives of the pending records and the sweep (win_pending.cpp) ----
  static constexpr bool kRecordInName = false;
  Status FailHost(int err) { return FailWin32(static_cast<DWORD>(err)); }
  static bool NameUnfit(int) { return false; }
  static bool Missing(int err) {
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  Status SourceIdentity(WinFile& source, FileIdentity& identity) {
    return IdentityOf(source, identity);
  }
  std::string RecordPathOf(const WinFile& source) const;
  int BodyOf(const NewFile& file, std::wstring& folder, uint64_t& number, PendingRecord& record);
  int MakeRecordFile(const std::wstring& folder, const std::string& name, intptr_t& file);
  int WriteRecordFile(intptr_t file, const std::string& text);
  bool ReadRecordFile(intptr_t file, std::string& text);
  intptr_t OpenLeft(const std::wstring& folder, const std::string& name);
  bool HeldByOther(intptr_t) { return false; }  // OpenLeft has told
  void CloseRecord(intptr_t file);
  void RemoveName(const std::wstring& folder, const std::string& name);
  int FlushEntries(const std::wstring&) { return 0; }  // moves are written through
  int StatName(const std::wstring& folder, const std::string& name, HostStat& st);
  bool StatPath(const std::string& path, FileIdentity& identity);
  bool PlaceIdentity(const Place& place, FileIdentity& identity) const;
  std::vector<std::string> ListLeft(const std::wstring& folder);
  static std::string ThisBoot() { return {}; }  // its names carry none
  static bool RunAlive(std::string_view pid, std::string_view start);
  static std::optional<bool> LocksReachByFileSystem(const std::wstring&) { return false; }
  bool FirstSweep(const std::wstring& folder) { return swept.insert(folder).second; }

  // ---- This host's own state, for the files that implement it ----

  WinConfig config;
  WinPaths paths;
  std::map<std::wstring, uint64_t> folder_tokens;
  std::set<std::wstring> swept;  // folders whose leftovers are gone
  std::string run;               // this run, in the hidden names of its bodies
  uint64_t hidden_count = 0;
  // Folders held for the run: the handle of each one's named object, by
  // volume and file index.
  FolderHolds<std::pair<uint64_t, uint64_t>, HANDLE, std::wstring> held;
  std::unique_ptr<DirFolders> folders;
  DrivePending<WinDos, std::wstring> records{*this};
  DriveSweep<WinDos, std::wstring> sweep{*this};

  // Whether one of the machine's own handles has the file (volume, index)
  // open for writing: then a sharing violation is no sign of another writer.
  bool OwnWriter(uint64_t volume, uint64_t index);
  // The handle a DOS handle reads and writes through; none for a made file
  // with no body yet.
  HANDLE Os(const WinFile& file) const {
    return file.made ? reinterpret_cast<HANDLE>(file.made->body) : file.h;
  }
  // Sweeps away what gone runs left in the folder (once per folder).
  void SweepLeftovers(const std::wstring& folder) { sweep.Sweep(folder); }
  // The built-in DIR's part on this host (win_exec.cpp): why the listing
  // could not list the folder, and the files of a folder that count as mail.
  void ListingFailed(const std::string& directory);
  void CurrentFolderUnread() {}
  bool ListFiles(const std::string& directory, const std::wstring& folder,
                 const std::string& pattern, const std::set<std::string>& own_names,
                 std::vector<ListedFile>& listed);
};

}  // namespace dos::win

namespace dos {
extern template class DriveDos<win::WinDos, win::WinTypes>;
}  // namespace dos
