// The state of the host machine, shared by the files that implement it.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/cause.h"
#include "dos/failure_record.h"
#include "dos/host/dir_cache.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_errors.h"
#include "dos/host/host_paths.h"
#include "dos/new_files.h"
#include "dos/time_carry.h"

namespace dos::host {

// Renames without ever replacing what stands under the new name (renameat2
// with RENAME_NOREPLACE, else a hard link and an unlink, which fails when the
// name is taken). Returns 0 or the errno.
int RenameNoReplace(const HeldFolder& from, const std::string& from_name, const HeldFolder& to,
                    const std::string& to_name);

// Open file description locks (host_hold.cpp). LockBody takes the write
// lock on a whole body, for the rest of its maker's life: 0 or the errno.
// LockedByOther: another open file description holds a lock on the file
// (its maker lives); false when the lock could be had, which it then is.
int LockBody(int fd);
bool LockedByOther(int fd);

// Of the run that made a hidden name (host_publish.cpp): alive or gone by
// this host's processes (names without a boot id); of this host, where its
// lock on the file tells; or of another host (or boot), where the lock tells
// only if the folder's locks reach every host.
enum class Maker { kAlive, kGone, kHere, kElsewhere };
Maker MakerOf(const std::string& run);
// Whether a lock that can be had in the folder proves its holder gone on
// every host that may write there; `name` is a hidden name of the run's own
// for the test file (a sweep takes it should a kill leave it).
bool LocksReachEveryHost(const HeldFolder& folder, const std::string& name);

// The token of a held folder in the records of made files.
inline uint64_t FolderToken(const HeldFolder* folder) {
  return reinterpret_cast<uintptr_t>(folder);
}
inline HeldFolder* FolderOf(const NewFile& file) {
  return reinterpret_cast<HeldFolder*>(static_cast<uintptr_t>(file.folder));
}

// An open handle. A handle on a file the machine made works on that file's
// body, which all its handles share; any other handle has a descriptor of
// its own. Every handle keeps its own file pointer.
struct HostFile {
  int fd = -1;              // own descriptor; -1 for a handle on a made file
  NewFile* made = nullptr;  // the file the machine made, for a handle on one
  uint8_t access = kReadWrite;
  char drive = 'C';
  HeldFolder* folder = nullptr;
  std::string name;  // the host name in the folder
  uint64_t position = 0;
  bool writable = false;  // the descriptor is open for writing
  bool leased = false;    // a read lease is held on the descriptor
  std::string dos_path;   // the path it was opened by, for the record of a failure
};

// The host side of a made file: where its bytes are.
struct Body {
  int fd = -1;
  HeldFolder* folder = nullptr;  // the folder it was made in
  std::string hidden;            // its hidden name there; empty: nameless
};

// A folder the machine makes files in, as far as the making is concerned.
struct MakingFolder {
  bool checked = false;  // a body was made there once: files can be made
  bool nameless = true;  // the folder takes nameless bodies (O_TMPFILE)
};

// Where a find first / find next stands.
struct Search {
  HeldFolder* folder = nullptr;
  std::string pattern;
  std::string last;  // DOS form of the last entry returned
  uint8_t attribute = 0;
};

struct HostDos::Impl final : FailureRecord::Paths {
  explicit Impl(HostConfig c);
  // The command tail from the host's arguments, host paths given as DOS paths.
  void TakeArguments();

  HostConfig config;
  HostPaths paths;
  std::string argument_refusal;  // why the arguments gave no command tail
  // The host paths given as arguments by the DOS paths they became, to
  // name a path that does not resolve as the user wrote it.
  std::vector<std::pair<std::string, std::string>> typed;
  CharDevice* console = nullptr;
  CharDevice* printer = nullptr;
  bool std_closed[5] = {};
  CharDevice* plain_output = nullptr;  // handle 1 without a console
  std::function<void()> after_host_program;

  std::map<Handle, HostFile> files;
  uint16_t last_error = 0;

  // Files made and not yet published, and their bodies by descriptor.
  NewFiles made;
  std::map<int, Body> bodies;
  std::map<const HeldFolder*, MakingFolder> making;
  std::string run;  // this run, in the hidden names of its bodies
  // The path that same_file found to be the file checked, until the next
  // delete: that delete removes the very file the caller meant.
  std::string just_checked;
  uint64_t hidden_count = 0;
  std::set<std::pair<uint64_t, uint64_t>> swept;  // folders whose leftovers are gone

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
  } lingering;

  // Folders held for the run (hold_folder): a descriptor of the folder
  // with its flock, and the locked hold file in it (-1: none).
  struct Hold {
    int fd = -1;
    int file = -1;
    HeldFolder* folder = nullptr;
  };
  std::map<std::pair<dev_t, ino_t>, Hold> locked;
  // The records that tie published copies to their sources, until the
  // source is deleted (host_pending.cpp).
  struct Pending {
    int fd = -1;  // open and locked for the run's life
    HeldFolder* folder = nullptr;
    std::string name;
    uint64_t dev = 0;  // the source's identity
    uint64_t ino = 0;
    // Taken over from a gone run whose copy was published: the source, if
    // it is still this file, was delivered already.
    bool delivered = false;
    FileIdentity identity;
    uint64_t copy_dev = 0;  // the published copy, while it stands
    uint64_t copy_ino = 0;
  };
  std::vector<Pending> pending;
  // Writes and flushes the record of the copy `made` of `source`; the
  // folder is flushed by the caller.
  Status WritePending(NewFile& made, const HostFile& source);
  // The record of a source goes once the source is deleted; its folder is
  // flushed first, so that the delete is durable before the word goes.
  void SourceDeleted(uint64_t dev, uint64_t ino, HeldFolder& source_folder);
  // A file this machine deleted: a source (its record goes) or the copy of
  // an earlier delivery (its source is no longer delivered).
  void FileDeleted(uint64_t dev, uint64_t ino, HeldFolder& folder);
  // A record whose copy was given up goes with it.
  void DropPending(uint64_t dev, uint64_t ino);
  // Settles the records that runs which are gone left in the folder: a
  // body still there was never published (it goes, and the record); a
  // body gone was published, so its source goes if it is still the file
  // copied, then the record.
  void SettlePending(HeldFolder& folder);

  // The holds go, their hold files first (host_hold.cpp).
  void LetHoldsGo();
  // Per folder: whether its locks reach every host, so that a lock had
  // proves the maker of a file of another host gone.
  std::map<const HeldFolder*, bool> locks_reach;
  // The names in the folder that `run_of` finds made by other runs which
  // may be gone (a lock on each then tells): of this host, or of another
  // where the folder's locks reach every host.
  std::vector<std::string> LeftBehind(HeldFolder& folder,
                                      bool (*run_of)(std::string_view, std::string&));

  std::map<uint64_t, Search> searches;
  uint64_t next_search = 1;

  // The free space of each drive, read once.
  std::map<char, FreeSpace> space;

  // The date and time carry-over of a copy.
  TimeCarry<timespec> time_carry;

  Status Fail(uint16_t code, uint16_t extended = 0) {
    // A name or folder the host could not look at: its own error, not
    // "not found".
    if (code == kFileNotFound || code == kPathNotFound) {
      if (const int err = TakeLookError()) {
        // A file that stands where a folder is meant is a path not found,
        // said as what it is.
        if (err != ENOTDIR) return FailErrno(err);
        last_error = code;
        Record("a folder of the path is a file, not a folder");
        return Status::Fail(code);
      }
    }
    last_error = extended ? extended : code;
    Record(ReasonOfCode(code, extended));
    return Status::Fail(code);
  }
  Status FailErrno(int err) {
    const MappedError mapped = MapErrno(err);
    last_error = mapped.extended;
    Record(ReasonOfErrno(err));
    return mapped.status;
  }
  // Another process holds the file open for writing, or has opened it since
  // the machine began to read it: a sharing violation, which the program
  // meets as a hardware error whatever the call.
  Status SharingViolation() {
    last_error = kExtSharingViolation;
    Record("another process has the file open for writing");
    return Status::Critical(kCritGeneralFailure);
  }

  // The record of the last failure, written once for every host
  // (dos/failure_record.h); this machine says where paths lead
  // (host_cause.cpp). A call that begins none leaves the last one's in
  // place.
  FailureRecord failure_record;
  Cause listing_failed;
  std::vector<std::string> told;  // lines for the host's error stream
  void Begin(const char* verb, std::string_view path, bool anew = true, std::string_view to = {});
  void Begin(const char* verb, Handle handle, bool anew = true);
  // A drive that is not there, or whose folder cannot be read.
  void DriveFailed(char letter, std::string host_path, std::string reason);
  // Records the current call's failure with the host's reason.
  void Record(const std::string& reason);
  // The host path a DOS path stands for, as far as it resolves.
  std::string HostPathFor(const std::string& dos_path) override;
  bool PathsOf(Handle handle, std::string& dos_path, std::string& host_path) override;
  static std::string ReasonOfErrno(int err);
  static std::string ReasonOfCode(uint16_t code, uint16_t extended);

  HostFile* File(Handle handle) {
    auto it = files.find(handle);
    return it == files.end() ? nullptr : &it->second;
  }
  Handle NextHandle() const;
  // The descriptor a handle reads and writes through; -1 for a made file
  // that has no body yet.
  int Descriptor(const HostFile& file) const {
    return file.made ? static_cast<int>(file.made->body) : file.fd;
  }
  // Whether one of the machine's own handles has that file open for writing:
  // then a refused lease is no sign of another writer.
  bool OwnWriter(uint64_t dev, uint64_t ino) const;

  // Made files (host_publish.cpp).
  // The made file of a place, when it is one.
  NewFile* MadeAt(const Place& place);
  // Makes sure files can be made in the folder (once per folder) and sweeps
  // away what gone runs left there.
  Status CheckMaking(HeldFolder& folder);
  // Gives the file a body: a nameless file in its folder, or one under a
  // hidden name where the folder takes none; a date and time set before
  // reach it.
  Status MakeBody(NewFile& file);
  // Gives the file its name on the host, never replacing what stands there:
  // code 5 with extended error 80 when the name is taken.
  Status Publish(NewFile& file);
  // The record and, unless published, the body go.
  void Discard(NewFile& file);
  // Publishes every made file not yet published (before a call that could
  // make the absence of one observable or lose it). The first failure is
  // returned; the others stay unpublished.
  Status PublishAll();
  // Removes the hidden bodies that runs which are gone left in the folder.
  void SweepLeftovers(HeldFolder& folder);

  // The lingering descriptor goes (its lease with it).
  void DropLingering();

  // The built-in command interpreter and host programs.
  Status BuiltinDir(HostDos& dos, const std::string& tail);
  // The listing's record of why it could not list the folder.
  void ListingFailed(const std::string& folder);
  Status RunHostProgram(const std::string& host_path, const std::string& tail);
};

}  // namespace dos::host
