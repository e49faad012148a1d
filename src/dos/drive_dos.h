// The DOS services written once over a host's file primitives, as a DOS
// emulator's local drive is: the handles and the standard handles, file
// pointers and seeks, find first / find next over a folder's listing and the
// machine's own made files, the life of a made file (unpublished, published,
// discarded) and when it is published, the date and time carry-over, the
// checks of every call before the host is asked, and the record of a failure.
//
// `Host` derives from DriveDos<Host, Types> and gives the primitives that
// drive_dos_calls.h calls on it. `Types` names the host's types: `File`, its
// handle on a disk file (a DriveFile with the host's own descriptor, and its
// folder and host name as the Place has them);
// `Folder`, a held folder; `Place`, a DOS path resolved to a folder and a
// last component (members drive, folder, form, wildcard and host_name).
// The host's members `paths` (which resolves DOS paths: ResolveFolderOf,
// LookUp, Resolve, ResolveBoth, ResolveFolder, HasDrive, current_drive,
// CurrentDirectory) and `config` (environment, command_tail) are used as they are.
//
// The definitions are in drive_dos_calls.h, which only the host's own file
// that instantiates the machine includes.
//
// The contracts of the primitives that every host keeps alike (a host's
// declaration says only what its own differs in). A primitive that fails
// records its failure (Fail, FailMapped, SharingViolation) unless it says
// otherwise.
//   kCalendar: the host's clock and local time, for the machine's clock
//     (dos/local_clock.h).
//   kCodeTexts, kSharingReason: the host's words for the DOS codes a
//     failure record names, and for a file another process holds.
//   BeginCall(): a call begins (before its failure record does).
//   LookFailed(code): a lookup that found nothing, with the host's own
//     error where the host could not look at a name or folder; none: the
//     DOS code stands.
//   HostPathOf(file): the host path of an open handle's file, for the
//     record.
//   FolderToken(folder): a number that stands for the held folder, the same
//     for the same folder for the run's life (the made files' key).
//   NoDriveReason(letter): why a letter is no drive, in the host's words.
//   DiskSpace(letter, available, total): the drive's free and whole bytes;
//     false when its folder cannot be read (the failure recorded as the
//     drive's).
//   CurrentDirectoryUnknown(): the status of a current drive whose current
//     directory cannot be told.
//   KindOf(place), IsLink(place), ReadOnly(place): what the looked-up name
//     is, from what its lookup saw.
//   StillHeld(folder): whether the folder's path still names the folder
//     held (see DrivePaths::StillHeld), before a delivery into it.
//   HostNameOf(form): the host name a made file is given, from its DOS name.
//   NewBody, SetBodyTime, NameBody, RemoveBody: a made file's body
//     (drive_bodies.h).
//   CloseFile(file): closes a handle's own host handle; CloseQuietly(file):
//     the same at the machine's end, with no record.
//   StdRead, StdWrite, StdInfo(handle, ...): the host's standard handles 0
//     to 2 where no device of the machine stands behind them; a failed
//     StdWrite records nothing (StdWriteFailed).
//   ReadCheck(file): whether the handle may read on (the read's own checks,
//     every time).
//   ReadAt(file, at, bytes, count, done, whole = true): reads at `at + done`
//     on into `bytes + done` until `count` or the end (`whole` false: what
//     one host read gives); an error after the first byte makes the read
//     short.
//   ReopenToWrite(file): a handle opened for reading only, opened again for
//     writing on the very same file before its first write or cut.
//   RoomFor(file, end): whether the medium (and the process's file size
//     limit) has room for the file's bytes up to `end` and more: gathered
//     writes go out later.
//   WrittenBehind(file, at, count): a window of gathered bytes has been
//     written at `at`: the host may begin to put it on the disk (the flush
//     before the publish waits less).
//   WriteAt(file, at, bytes, count, done): writes at `at`; a full medium
//     makes the write short.
//   CutAt(file): cuts or stretches the file at the handle's pointer.
//   SizeOf, TimeOf, SetTime(file, ...): the file's length on the host, and
//     its modification time in nanoseconds since 1970.
//   Flush(file): the file's bytes on stable storage; FlushFolder(file): its
//     folder's entry too.
//   IdentityOf(file): what ties the file to the handle's open (its inode,
//     length and times).

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cause.h"
#include "dos/dos.h"
#include "dos/drive_parts.h"
#include "dos/failure_record.h"
#include "dos/local_clock.h"
#include "dos/mapped_error.h"
#include "dos/new_files.h"
#include "dos/time_carry.h"

namespace dos {

// What a machine is given by its host: drive letters (capitals) to host
// folders, the working directory the current drive and directory follow
// from, the environment block (NAME=value) and the command tail.
template <class HostPath>
struct DriveConfig {
  std::map<char, HostPath> drives;
  HostPath working_directory;
  std::vector<std::string> environment;
  std::string command_tail;
};

// What a search sees of one entry of a folder.
struct DriveEntry {
  enum Kind : uint8_t { kFile, kDirectory, kOther };
  Kind kind = kFile;
  bool read_only = false;
  uint64_t size = 0;
  int64_t modified_ns = 0;
};

// The host's own words for the DOS codes the record of a failure names.
struct CodeTexts {
  const char* file_not_found;
  const char* path_not_found;
  const char* too_many_open_files;
  const char* access_denied;
  const char* invalid_handle;
};

// The reason a DOS code stands for, in the host's words.
std::string ReasonOfCode(uint16_t code, uint16_t extended, const CodeTexts& texts);
// The same where it is a fixed text (every code but an unnamed one, which
// gives null): a failure records it without making a string.
const char* FixedReasonOfCode(uint16_t code, uint16_t extended, const CodeTexts& texts);

template <class Host, class Types>
class DriveDos : public Dos, public FailureRecord::Paths {
 public:
  using File = typename Types::File;
  using Folder = typename Types::Folder;
  using Place = typename Types::Place;
  using Search = typename Searches<Folder>::Search;

  Version version() override { return {}; }
  uint8_t current_drive() override;
  FreeSpace free_space(uint8_t drive) override;
  Status current_directory(uint8_t drive, std::string& dir) override;
  Status create(const std::string& path, uint8_t attribute, Handle& handle) override;
  Status create_new(const std::string& path, uint8_t attribute, Handle& handle) override;
  Status open(const std::string& path, uint8_t access, Handle& handle) override;
  Status close(Handle handle) override;
  Status discard(Handle handle) override;
  Status read(Handle handle, void* buffer, size_t count, size_t& done) override;
  Status write(Handle handle, const void* buffer, size_t count, size_t& done) override;
  Status seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& old_path, const std::string& new_path) override;
  Status find_first(const std::string& filespec, uint8_t attribute, FindArea& area) override;
  Status find_next(FindArea& area) override;
  Status device_info(Handle handle, uint16_t& info) override;
  uint16_t extended_error() override { return last_error; }
  Status get_file_time(Handle handle, uint16_t& time, uint16_t& date) override;
  Status set_file_time(Handle handle, uint16_t time, uint16_t date) override;
  // The disk cache's gathered bytes reach the host at the latest when a
  // call looks at their file (and at a commit, a close, a publish); a reset
  // writes them all out.
  void reset_disk() override { WriteOutAll(); }
  Status commit(Handle handle) override;
  Status file_identity(Handle handle, FileIdentity& identity) override;
  Status same_file(const std::string& path, const FileIdentity& identity, bool& same) override;
  Status deletable(const std::string& path) override;
  Status same_folder(const std::string& a, const std::string& b, bool& same) override;
  Status hold_folder(const std::string& dir) override;
  Cause last_failure() override { return failure_record.last(); }
  Cause listing_failure() override { return listing_failed; }
  void keep_failure(bool keep) override { failure_record.Keep(keep); }
  void tell_host(const std::string& line) override { told.push_back(line); }
  Status exec(const std::string& program, const std::string& tail) override;
  Date get_date() override { return clock.Today(); }
  Time get_time() override { return clock.Now(); }
  std::vector<std::string> environment() override { return host().config.environment; }
  std::string command_tail() override { return host().config.command_tail; }

  // The console device behind handles 0 and 1 when the machine has a
  // display; without one, handle 1 is the host's standard output as it is.
  void AttachConsole(CharDevice* console) { std_handles.console = console; }
  // The printer behind handle 4 (null: none).
  void AttachPrinter(CharDevice* printer) { std_handles.printer = printer; }
  // The device that the host's standard output is written through when
  // there is no display (the plain text).
  void AttachPlainOutput(CharDevice* plain) { std_handles.plain_output = plain; }

  // The built-in DIR makes its calls through the wrapper around this
  // machine, if any (the fault-injecting machine).
  void route_through(Dos* outer) override { outer_ = outer; }

  // The record's view of the paths of a call (FailureRecord::Paths).
  bool PathsOf(Handle handle, std::string& dos_path, std::string& host_path) override;

  // The state that every host keeps alike, for the host's own files.
  HandleTable<File> files;
  StdHandles std_handles;
  DiskCache cache;
  NewFiles made;
  Searches<Folder> searches;
  std::array<std::optional<FreeSpace>, 26> space;  // of each drive A to Z, read once
  TimeCarry<int64_t> time_carry;                   // exact times in nanoseconds
  LocalClock clock{Host::kCalendar};
  FailureRecord failure_record;
  uint16_t last_error = 0;
  Cause listing_failed;
  std::vector<std::string> told;  // lines for the host's error stream

  // Each call says what it does on what before it begins (see
  // FailureRecord); a failure records the current call's verb and paths.
  void Begin(const char* verb, std::string_view path, bool anew = true, std::string_view to = {});
  // A call on a handle looks at the file as the program wrote it: the bytes
  // gathered for it are written out first (a failure leaves the file lost,
  // which the call then meets). Read, write, seek and close see to the
  // gathered bytes themselves and begin with BeginTransfer.
  void Begin(const char* verb, Handle handle, bool anew = true);
  void BeginTransfer(const char* verb, Handle handle, bool anew = true);
  Status Fail(uint16_t code, uint16_t extended = 0);
  // A host call failed with the outcome its table gives its error code, for
  // the host's own `reason`: the extended error set and the failure
  // recorded (a file another process holds is a sharing violation).
  Status FailMapped(const MappedError& mapped, std::string_view reason);
  // The same for a close, where a full medium lost written bytes: a write
  // fault.
  Status CloseFailed(const MappedError& mapped, std::string_view reason);
  // A write to a standard handle failed after `done` bytes: what was written
  // stands, as a full medium's short write does; else the error is the
  // character device's.
  Status StdWriteFailed(const MappedError& mapped, size_t done);
  void Record(std::string_view reason) { failure_record.Record(reason, *this); }
  // Another process holds the file open for writing, or has opened it since
  // the machine began to read it: a sharing violation, which the program
  // meets as a hardware error whatever the call.
  Status SharingViolation();
  // A drive that is not there, or whose folder cannot be read.
  void DriveFailed(char letter, std::string host_path, std::string reason);

  // The made file under a place, when it is one.
  NewFile* MadeAt(const Place& place);
  // Gives a made file its name on the host, never replacing what stands
  // there (code 5 with extended error 80 when the name is taken).
  Status Publish(NewFile& file);
  // The record and, unless published, the body go.
  void Discard(NewFile& file);
  // Writes out the bytes gathered for the made file, if any. A host write
  // that fails or comes back short loses them: the file is marked lost and
  // the failure returned (`full` set, the status ok, for a full medium).
  Status WriteOut(NewFile& file, bool& full);
  // The same, for a call that is not a write: a full medium is a write
  // fault. A file lost before gives its loss again.
  Status WrittenOut(NewFile& file);
  // Every made file's gathered bytes out, failures left with their files.
  void WriteOutAll();
  // What a call meets on a file whose written bytes were lost.
  Status Lost(NewFile& file);
  // The gathered bytes of the made file go unwritten (it is cut or thrown
  // away), and so does what was read ahead of it.
  void DropCached(NewFile& file);

  // Publishes every made file not yet published, before a call that could
  // make the absence of one observable or lose it. The first failure is
  // returned; the others stay unpublished.
  Status PublishAll();

  // The bodies of the made files, by the host's token (drive_bodies.h).
  using Body = MadeBody<Folder>;
  std::map<intptr_t, Body> bodies;
  // Gives a made file its body unless it has one; a date set before reaches
  // it, or the body goes.
  Status MakeBody(NewFile& file);
  // Gives the body the file's name in the folder its path names now, never
  // replacing.
  Status PublishBody(NewFile& file);
  // The body goes from the table, with its hidden name unless published.
  void DropBody(NewFile& file);

 protected:
  DriveDos() = default;
  ~DriveDos() = default;
  // The end of the machine: the handles close, and what it made and still
  // holds back is published (an empty list file stands after a stop, as any
  // other would). The host calls it first in its destructor.
  void End();
  // Every body left goes, unpublished ones with their hidden names (the
  // last step of End).
  void DropBodies();

 private:
  Host& host() { return static_cast<Host&>(*this); }
  Status Create(const std::string& path, uint8_t attribute, bool only_new, Handle& handle);
  // A new handle on a host file the host has just opened at the place.
  Handle AddOpened(File open, const Place& place, uint8_t access, const std::string& path);
  // A new handle on a made file (which counts it).
  Handle OpenMade(NewFile& made, const Place& place, uint8_t access);
  bool NextMatch(Search& search, FindArea& area, const Place* first = nullptr);
  // A read served from the handle's read-ahead, refilled from the host.
  Status ReadAhead(Handle handle, File& file, char* bytes, size_t count, size_t& done);
  // A write gathered behind, or made on the host.
  Status WriteBehind(Handle handle, File& file, const char* bytes, size_t count, size_t& done);
  // The handle made ready for its first write: a made file gets its body;
  // a file opened to read and write, opened for reading only until now, is
  // opened for writing by the host (ReopenToWrite).
  Status ReadyToWrite(File& file);
  // A write through the handle changes the file: what other handles read
  // ahead of it may be stale (the handle's own goes too).
  void ForgetAheadOf(Handle handle, const File& file);
  DriveEntry MadeEntry(NewFile& file);
  void Fill(FindArea& area, const std::string& form, const DriveEntry& entry);

  Dos* outer_ = nullptr;
};

}  // namespace dos
