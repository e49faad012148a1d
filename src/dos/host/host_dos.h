// The DOS services on a POSIX host: the machine written once (DriveDos) over
// this host's file primitives. Drive letters are mapped to host folders,
// host names seen in their DOS form, DOS error codes given from errno, every
// call made relative to the held folder it concerns; files another process
// writes are told by read leases, made files are born nameless or hidden
// and published without ever replacing, a copy is tied to its source by a
// record until the source is gone, and held folders are locked where every
// host sees the locks.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/char_device.h"
#include "dos/dir_runner.h"
#include "dos/dos.h"
#include "dos/drive_dos.h"
#include "dos/drive_pending.h"
#include "dos/drive_sweep.h"
#include "dos/folder_hold.h"
#include "dos/host/dir_cache.h"
#include "dos/host/host_paths.h"

namespace dos::host {

// C: is "/" unless mapped otherwise; the command tail is the program's
// arguments joined by single blanks.
struct HostConfig : DriveConfig<std::string> {
  // The arguments as the host gave them, when the machine makes the tail:
  // a host path (one that begins with "/") is given as its DOS path.
  std::vector<std::string> arguments;

  // From the running process: TARNWICK_DRIVE_<L> variables, getcwd, environ, argv.
  static HostConfig FromProcess(int argc, char** argv, char** envp);
};

// An open handle on a disk file (DriveFile), with its own descriptor.
struct HostFile : DriveFile {
  int fd = -1;  // own descriptor; -1 for a handle on a made file
  HeldFolder* folder = nullptr;
  std::string name;       // the host name in the folder
  bool writable = false;  // the descriptor is open for writing
  bool leased = false;    // a read lease is held on the descriptor
  // The inode the descriptor is open on, from the stat of its open: an open
  // descriptor never changes its inode.
  uint64_t dev = 0;
  uint64_t ino = 0;
  // What the stat of an open under a read lease saw. Its length and date stay
  // while the lease holds: a writer's open or a cut breaks it first, and the
  // machine's own writes let it go. The machine's own date set forgets it.
  std::optional<FileIdentity> seen;
};

struct PosixTypes {
  using File = HostFile;
  using Folder = HeldFolder*;
  using Place = host::Place;
};

class HostDos final : public DriveDos<HostDos, PosixTypes> {
 public:
  explicit HostDos(HostConfig config);
  ~HostDos();
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;

  // Called when a host program that the machine ran has ended, before the
  // program takes the keyboard back (the display asks the terminal then).
  void AfterHostProgram(std::function<void()> call) { after_host_program = std::move(call); }

  // What this host adds to the DOS services.
  Status commit_copy(Handle copy, Handle source) override {
    return records.CommitCopy(copy, source);
  }
  Status delivered_before(const std::string& path, bool& delivered) override {
    return records.DeliveredBefore(path, delivered);
  }
  std::string argument_refusal() override { return refusal; }
  std::vector<std::string> names_without_form(const std::string& dir) override;
  std::string HostPathFor(const std::string& dos_path) override;

  // ---- The primitives the machine is written over (host_dos.cpp; see drive_dos.h) ----
  static const CodeTexts kCodeTexts;
  static const Calendar kCalendar;
  static constexpr const char* kSharingReason = "another process has the file open for writing";
  void BeginCall();
  std::optional<Status> LookFailed(uint16_t code);
  Status FailErrno(int err);
  std::string HostPathOf(const HostFile& file) const;
  uint64_t FolderToken(const HeldFolder* folder) const {
    return reinterpret_cast<uintptr_t>(folder);
  }
  std::string NoDriveReason(char letter) const;
  bool DiskSpace(char letter, uint64_t& available, uint64_t& total);
  Status CurrentDirectoryUnknown();
  bool FolderThere(const Place& place);
  DriveEntry::Kind KindOf(const Place& place) const;
  bool IsLink(const Place& place) const;
  bool ReadOnly(const Place& place) const;

  // A made file's host name: its DOS name.
  const std::string& HostNameOf(const std::string& form) const { return form; }
  Status PrepareFolder(Place& place) { return CheckMaking(*place.folder); }
  Status CutBody(NewFile& file);
  uint64_t BodySize(const NewFile& file) const;
  bool BodyEntry(const NewFile& file, DriveEntry& entry) const;
  Status NewBody(NewFile& file, Body& body, intptr_t& token);
  Status SetBodyTime(intptr_t body, int64_t ns);
  bool StillHeld(HeldFolder* folder) { return paths.StillHeld(*folder); }
  Status NameBody(NewFile& file, Body& body, HeldFolder* folder);
  void RemoveBody(intptr_t token, const Body& body);

  Status CutExisting(Place& place, HostFile& file, bool& gone);
  Status OpenExisting(Place& place, uint8_t access, HostFile& file);
  Status CloseFile(HostFile& file);
  void CloseQuietly(HostFile& file);
  Status StdRead(Handle handle, char* bytes, size_t count, size_t& done);
  Status StdWrite(Handle handle, const char* bytes, size_t count, size_t& done);
  Status StdInfo(Handle handle, uint16_t& info);
  Status ReadCheck(HostFile& file);
  // One host read into `bytes` (`count` of them) and then on into `more`
  // (`more_count` of them); `done` counts both. Like a ReadAt that is not whole.
  Status ReadAtSplit(HostFile& file, uint64_t at, char* bytes, size_t count, char* more,
                     size_t more_count, size_t& done);
  Status ReadAt(HostFile& file, uint64_t at, char* bytes, size_t count, size_t& done,
                bool whole = true);
  Status ReopenToWrite(HostFile& file);
  bool RoomFor(HostFile& file, uint64_t end);
  void WrittenBehind(HostFile& file, uint64_t at, size_t count);
  Status WriteAt(HostFile& file, uint64_t at, const char* bytes, size_t count, size_t& done);
  Status CutAt(HostFile& file);
  Status SizeOf(HostFile& file, uint64_t& size);
  Status TimeOf(HostFile& file, int64_t& ns);
  Status SetTime(HostFile& file, int64_t ns);
  Status Flush(HostFile& file);
  Status FlushFolder(HostFile& file);
  Status IdentityOf(HostFile& file, FileIdentity& identity);

  bool JustChecked(const std::string& path);
  Status BeforeRemove(Place& place);
  Status RemoveFile(Place& place, bool checked);
  Status MoveFile(Place& from, Place& to);
  const DirCache::Listing* ListingOf(HeldFolder* folder, const Place* first);
  bool EntryOf(HeldFolder* folder, const std::string& form,
               const DirCache::Listing::mapped_type& names, const Place* first, DriveEntry& entry);
  Status SameFile(const std::string& path, Place& place, const FileIdentity& identity, bool& same);
  std::string WhyUndeletable(const Place& place);
  Status SameFolders(HeldFolder* a, HeldFolder* b, bool& same);
  Status Hold(HeldFolder* folder);
  bool IsInterpreter(const std::string& program) const;
  Status Runnable(Place& place);
  Status RunProgram(Place& place, const std::string& tail);
  DirFolders& Folders();

  // ---- The primitives of the pending records and the sweep (host_pending.cpp,
  // host_runs.cpp) ----
  static constexpr bool kRecordInName = true;
  Status FailHost(int err) { return FailErrno(err); }
  static bool NameUnfit(int err);
  static bool Missing(int err);
  Status SourceIdentity(HostFile& source, FileIdentity& identity);
  std::string RecordPathOf(const HostFile& source) const { return HostPathOf(source); }
  // The body's folder, the number of its hidden name, and its name and
  // identity in the record: 0 or the errno.
  int BodyOf(const NewFile& file, HeldFolder*& folder, uint64_t& number, PendingRecord& record);
  int MakeRecordFile(HeldFolder* folder, const std::string& name, intptr_t& file);
  int WriteRecordFile(intptr_t file, const std::string& text);
  bool ReadRecordFile(intptr_t file, std::string& text);
  intptr_t OpenLeft(HeldFolder* folder, const std::string& name);
  bool HeldByOther(intptr_t file);
  void CloseRecord(intptr_t file);
  void RemoveName(HeldFolder* folder, const std::string& name);
  int FlushEntries(HeldFolder* folder);
  int StatName(HeldFolder* folder, const std::string& name, HostStat& st);
  bool StatPath(const std::string& path, FileIdentity& identity);
  bool PlaceIdentity(const Place& place, FileIdentity& identity) const;
  std::vector<std::string> ListLeft(HeldFolder* folder);
  static std::string ThisBoot();
  static bool RunAlive(std::string_view pid, std::string_view start);
  static std::optional<bool> LocksReachByFileSystem(HeldFolder* folder);
  // A folder this run holds and has not swept yet.
  bool FirstSweep(HeldFolder* folder);

  // ---- This host's own state, for the files that implement it ----

  // A folder the machine makes files in, as far as the making is concerned.
  struct MakingFolder {
    bool checked = false;  // a body was made there once: files can be made
    bool nameless = true;  // the folder takes nameless bodies (O_TMPFILE)
  };
  // The descriptor of a file read under a lease, kept with its lease from
  // the close of its handle to the delete of the file (the source of a
  // copy), so that a writer coming meanwhile is seen, and so is another
  // file put in its place under its name.
  struct Lingering {
    int fd = -1;
    uint64_t dev = 0;
    uint64_t ino = 0;
    const HeldFolder* folder = nullptr;  // where it was read, under `name`
    std::string name;
  };
  // The folders held for the run (hold_folder): a descriptor of each with
  // its flock, and the locked hold file in it.
  using Holds = FolderHolds<std::pair<dev_t, ino_t>, int, HeldFolder*>;
  HostConfig config;
  HostPaths paths;
  std::string refusal;  // why the arguments gave no command tail
  // The host paths given as arguments by the DOS paths they became, to
  // name a path that does not resolve as the user wrote it.
  std::vector<std::pair<std::string, std::string>> typed;
  std::function<void()> after_host_program;
  std::map<const HeldFolder*, MakingFolder> making;
  std::string run;  // this run, in the hidden names of its bodies
  // The path that same_file found to be the file checked, until the next
  // delete: that delete removes the very file the caller meant.
  std::string just_checked;
  // The identity that same_file last found a source to have, and the count
  // of calls begun when it did: the record of a copy committed by the very
  // next call keeps the source as it was checked (SourceIdentity).
  FileIdentity checked_identity;
  uint64_t checked_at = 0;
  uint64_t calls_begun = 0;
  uint64_t hidden_count = 0;
  uid_t euid = 0;  // the user the machine acts as; the program never changes it
  std::set<std::pair<uint64_t, uint64_t>> swept;  // folders whose leftovers are gone
  Lingering lingering;
  Holds locked;
  DrivePending<HostDos, HeldFolder*> records{*this};
  DriveSweep<HostDos, HeldFolder*> sweep{*this};
  // Per folder that gathered writes go to: the bytes its file system was
  // last seen to have free, less a window for each window begun since.
  std::map<const HeldFolder*, uint64_t> room;
  // Per folder that made files lie in: whether its file system sets times
  // exactly as asked (ExactTimes), asked at the first date set.
  std::map<const HeldFolder*, bool> exact_times;
  // The process's file size limit, read at the first gathered write.
  std::optional<uint64_t> size_limit;
  std::unique_ptr<DirFolders> folders;

  // The command tail from the host's arguments, host paths given as DOS paths.
  void TakeArguments();
  // The descriptor a handle reads and writes through; -1 for a made file
  // that has no body yet.
  int Descriptor(const HostFile& file) const {
    return file.made ? static_cast<int>(file.made->body) : file.fd;
  }
  // Whether one of the machine's own handles has that file open for writing:
  // then a refused lease is no sign of another writer.
  bool OwnWriter(uint64_t dev, uint64_t ino) const;
  // Makes sure files can be made in the folder (once per folder) and sweeps
  // away what gone runs left there.
  Status CheckMaking(HeldFolder& folder);
  // Removes what runs which are gone left in the folder.
  void SweepLeftovers(HeldFolder& folder) { sweep.Sweep(&folder); }
  // The lingering descriptor goes (its lease with it).
  void DropLingering();
  // The holds go, their hold files first (host_hold.cpp).
  void LetHoldsGo();
  // The built-in DIR's part on this host (host_exec.cpp): why the listing
  // could not list the folder, for the rest of the run; why the current
  // folder could not be read; the files of a folder that count as mail,
  // and the names left for a later pass told.
  void ListingFailed(const std::string& folder);
  void CurrentFolderUnread();
  bool ListFiles(const std::string& directory, HeldFolder* folder, const std::string& pattern,
                 const std::set<std::string>& own_names, std::vector<ListedFile>& listed);
};

}  // namespace dos::host

namespace dos {
extern template class DriveDos<host::HostDos, host::PosixTypes>;
}  // namespace dos
