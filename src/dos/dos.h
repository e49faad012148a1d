// The MS-DOS services (INT 21h) that the program runs on, as one small typed
// interface. Everything above this seam speaks DOS: DOS paths (drive letter,
// backslashes, capitals), DOS handles, DOS error codes and packed date/time
// words. An implementation on another host translates; a test may wrap one to
// inject faults.
//
// Every call returns a Status: a DOS error code (0 for success) or a critical
// error (INT 24h) with the kind of device that raised it. Calls never throw and
// never report errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/cause.h"
#include "dos/file_identity.h"

namespace dos {

// INT 21h error codes that the program distinguishes.
enum Code : uint16_t {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 8,
  kInvalidAccessCode = 12,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kFileExists = 80,
};

// Extended error codes (function 59h) that the program distinguishes.
enum ExtendedCode : uint16_t {
  kExtSharingViolation = 32,
  kExtLockViolation = 33,
  kExtFileExists = 80,
  kExtCannotMake = 82,
};

// INT 24h critical error codes (low byte of DI in the handler).
enum CriticalCode : uint8_t {
  kCritWriteProtect = 0x00,
  kCritUnknownUnit = 0x01,
  kCritNotReady = 0x02,
  kCritUnknownCommand = 0x03,
  kCritDataError = 0x04,
  kCritSeekError = 0x06,
  kCritUnknownMedia = 0x07,
  kCritSectorNotFound = 0x08,
  kCritOutOfPaper = 0x09,
  kCritWriteFault = 0x0A,
  kCritReadFault = 0x0B,
  kCritGeneralFailure = 0x0C,
};

enum class DeviceKind : uint8_t { kDisk, kCharacter };

struct Status {
  uint16_t code = kOk;        // INT 21h error code when not critical
  bool critical = false;      // hardware trouble, reported through INT 24h
  uint8_t critical_code = 0;  // INT 24h code when critical
  DeviceKind device = DeviceKind::kDisk;

  bool ok() const { return !critical && code == kOk; }
  static constexpr Status Ok() { return {}; }
  static constexpr Status Fail(uint16_t c) { return {c, false, 0, DeviceKind::kDisk}; }
  static constexpr Status Critical(uint8_t cc, DeviceKind kind = DeviceKind::kDisk) {
    return {0, true, cc, kind};
  }
};

using Handle = uint16_t;

// Standard handles every program starts with.
constexpr Handle kStdIn = 0;
constexpr Handle kStdOut = 1;
constexpr Handle kStdErr = 2;
constexpr Handle kStdPrn = 4;

// Access codes of open (3Dh), sharing bits zero (compatibility mode).
enum Access : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// Origins of seek (42h).
enum Origin : uint8_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// File attributes.
enum Attribute : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Bits of the device information word (4400h).
enum DeviceInfo : uint16_t {
  kDevConsoleIn = 0x0001,
  kDevConsoleOut = 0x0002,
  kDevNull = 0x0004,
  kDevIsDevice = 0x0080,
  // Not DOS's (a bit it leaves reserved): standard output is a terminal that
  // a person reads although no display is drawn there, so it gets plain
  // lines and the key wait still applies.
  kDevTerminal = 0x8000,
};

// Reply of get free disk space (36h). sectors_per_cluster is FFFFh for a
// drive that does not exist.
struct FreeSpace {
  uint16_t sectors_per_cluster = 0xFFFF;
  uint16_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
};

// The caller's disk transfer area for find first/next (4Eh/4Fh). The found
// entry is described by the public fields; `search` is the machine's own
// record of where the search stands, as the reserved bytes of a DOS DTA are.
struct FindArea {
  uint8_t attribute = 0;
  uint16_t time = 0;  // packed DOS time
  uint16_t date = 0;  // packed DOS date
  uint32_t size = 0;
  std::string name;  // DOS form, e.g. "0000012A.MSG"
  uint64_t search = 0;
};

struct Version {
  uint8_t major = 5;
  uint8_t minor = 0;
};

struct Date {
  uint16_t year = 1980;  // 1980 to 2099
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t weekday = 0;  // 0 = Sunday
};

struct Time {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

// Drive numbers: 0 = A, 1 = B, ... as 19h gives them. Functions that take a
// drive in DL (36h, 47h) use 0 for the current drive and 1 = A.
//
// Paths are completed DOS paths ("C:\SPOOL\IN\0000012A.MSG"): a drive
// letter, a colon, a backslash, components in capitals. A component that has
// no DOS form, or an empty one, names nothing.
//
// Every call that fails sets the extended error (59h) that extended_error()
// reports until the next failing call. Unless a method says otherwise, its
// outputs are left as they were when it fails.
class Dos {
 public:
  virtual ~Dos() = default;

  // ---- The DOS services ----

  // 30h: the system's version; never fails.
  virtual Version version() = 0;
  // 19h: the current drive (0 = A); never fails.
  virtual uint8_t current_drive() = 0;
  // 36h; drive 0 = current, 1 = A. A drive that does not exist answers
  // sectors_per_cluster FFFFh; never fails otherwise.
  virtual FreeSpace free_space(uint8_t drive) = 0;
  // 47h; drive 0 = current, 1 = A. The text has no drive, no leading
  // backslash, and is empty at the root. Code 15 (invalid drive) for a drive
  // that does not exist or whose current directory cannot be read; `dir` is
  // empty then.
  virtual Status current_directory(uint8_t drive, std::string& dir) = 0;

  // 3Ch: creates the file, or cuts an existing one to length 0, and opens it
  // for reading and writing; attribute 0 makes an ordinary file, bit 0 a
  // read-only one (the handle still writes). Codes: 3 (a folder of the path
  // does not exist, or no name is given), 4 (no handle left), 5 (access
  // denied: a folder or a read-only file under the name, a folder where no
  // file can be made; extended error 82 when the folder has no room for the
  // entry), or a critical error.
  virtual Status create(const std::string& path, uint8_t attribute, Handle& handle) = 0;
  // 3Dh: opens an existing file with access kRead, kWrite or kReadWrite,
  // the file pointer at 0. Codes: 2 (no such file), 3 (a folder of the path
  // does not exist), 4 (no handle left), 5 (access denied: a read-only file
  // for writing, a folder; extended error 32 for a sharing violation), 12
  // (an access code above 2), or a critical error.
  // 5Bh: creates a new file and opens it for reading and writing, as create
  // does, but never over a name that is taken: code 80 (file exists) when a
  // file or folder stands under the name. The file is the machine's own
  // from its first byte: nothing of another is ever written, and a name
  // taken on the host before it is published makes the publish fail. Other
  // codes as create.
  virtual Status create_new(const std::string& path, uint8_t attribute, Handle& handle) = 0;
  virtual Status open(const std::string& path, uint8_t access, Handle& handle) = 0;
  // 3Eh: closes the handle; the handle is free afterwards even when the close
  // fails. A file the machine made is published under its name when its last
  // handle closes and it has content. Codes: 5 with extended error 80 (its
  // name was taken on the host meanwhile: nothing is replaced, and the file
  // is not published), 6 (not open), or a critical error (write fault) when
  // data could not be written.
  virtual Status close(Handle handle) = 0;
  // Not a DOS call: closes the handle as close does, except that a file the
  // machine made and has not published goes with it, under no name, and is
  // never published: the clean-up of a copy that failed. A file that was
  // published already, or one the machine did not make, is closed as close
  // closes it. Codes: 6 (not open), or those of close.
  virtual Status discard(Handle handle) = 0;
  // 3Fh: reads up to count bytes at the file pointer and moves it past them;
  // `done` tells how many came (0 at the end) and is 0 when the call fails.
  // A device gives what it has. Codes: 5 (a handle open for writing only), 6
  // (not open), or a critical error.
  virtual Status read(Handle handle, void* buffer, size_t count, size_t& done) = 0;
  // 40h: writes count bytes at the file pointer and moves it past them;
  // `done` tells how many went. A full medium is not a failure: the write
  // succeeds with done < count. A write of 0 bytes cuts the file at the file
  // pointer (or extends it there), as DOS does. `done` is 0 when the call
  // fails. Codes: 5 (a handle open for reading only), 6 (not open), or a
  // critical error.
  virtual Status write(Handle handle, const void* buffer, size_t count, size_t& done) = 0;
  // 42h: moves the file pointer by `offset` from the start, the current
  // place or the end; `position` is the new offset from the start. Codes: 1
  // (an origin above 2, or a place before the start or beyond 4 GiB), 6 (not
  // open).
  virtual Status seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) = 0;
  // 41h: deletes one file (no wildcards). Codes: 2 (no such file), 3 (a
  // folder of the path does not exist), 5 (access denied: a read-only file,
  // a folder; extended error 32 when another process holds it), or a
  // critical error.
  virtual Status remove(const std::string& path) = 0;
  // 56h: gives a file a new name or folder on the same drive. It never
  // replaces an existing file: code 5 when the new name is taken, whatever
  // its case on the host. Codes: 2 (no such file), 3 (a folder of either
  // path does not exist, or the new name is empty), 5 (the new name is
  // taken, or access denied), 17 (the names lie on different drives), or a
  // critical error.
  virtual Status rename(const std::string& old_path, const std::string& new_path) = 0;
  // 4Eh / 4Fh on the caller's transfer area (1Ah points DOS at it): the first
  // and the next entry whose name matches the file pattern (DOS wildcards in
  // the last component) and whose attributes the search attribute allows
  // (0: ordinary and read-only files; kAttrDirectory adds folders). The found
  // entry fills the area's public fields; `search` is the machine's own.
  // find_first: code 2 (no match), 3 (the folder does not
  // exist), or a critical error. find_next: code 18 (no more files).
  virtual Status find_first(const std::string& filespec, uint8_t attribute, FindArea& area) = 0;
  virtual Status find_next(FindArea& area) = 0;
  // 4400h: the device information word of a handle: for a disk file the
  // drive number in bits 0 to 5, bit 7 clear; for a device bit 7 set and the
  // console and null bits. Code 6 for a handle that is not open.
  virtual Status device_info(Handle handle, uint16_t& info) = 0;
  // 59h: the extended error of the last failing call; never fails.
  virtual uint16_t extended_error() = 0;
  // 5700h / 5701h: the date and time of an open file in the packed words of
  // local time. A set whose words are those a get just returned for another
  // handle gives this file that file's exact time. Codes: 1 (words that hold
  // no valid date and time), 6 (not open), or a critical error.
  virtual Status get_file_time(Handle handle, uint16_t& time, uint16_t& date) = 0;
  virtual Status set_file_time(Handle handle, uint16_t time, uint16_t date) = 0;
  // 0Dh: disk reset, flushes the system's buffers; never fails.
  virtual void reset_disk() = 0;
  // Makes the data and the directory entry of an open file durable. DOS has
  // no such call (commit file, 68h, came with 3.30); the copy uses it before
  // it deletes a source. A file the machine made is published first, empty
  // or not. Codes: 5 with extended error 80 (its name was taken on the host
  // meanwhile), 6 (not open), or a critical error.
  virtual Status commit(Handle handle) = 0;

  // 2Ah / 2Ch: today's date and the time of day; never fail.
  virtual Date get_date() = 0;
  virtual Time get_time() = 0;

  // The environment block: strings of the form NAME=value, in order.
  virtual std::vector<std::string> environment() = 0;
  // The command tail of the running program (what the PSP holds at 81h),
  // without the terminating carriage return.
  virtual std::string command_tail() = 0;
  // 4B00h: loads and runs the program with the command tail and waits for
  // its end; its exit status is not returned. Codes: 2 (no such program), 5
  // (it cannot be run), 8 (too little memory to start it).
  virtual Status exec(const std::string& program, const std::string& tail) = 0;

  // ---- The checks of a delivery: what the program asks of the host before
  // and after it moves a file, so that nothing is lost or delivered twice ----

  // Not a DOS call: commits a copy as commit does, and ties it to the
  // source it was copied from by a record on the host that is durable
  // before the copy is published: a run that stops between the publish and
  // the source's delete (a kill, a power cut) leaves the next run the word
  // that the source was delivered, even when a consumer has taken the copy
  // away meanwhile. The record goes with the source's delete. A machine
  // without such records commits. Codes as commit; 6 when either handle is
  // not open.
  virtual Status commit_copy(Handle copy, Handle source) {
    (void)source;
    return commit(copy);
  }

  // Not a DOS call: whether a copy of the file under the path, this very
  // file unchanged, was published by a run that stopped before it deleted
  // the file (the machine settled that run's record). The copy then deletes
  // the file as an earlier delivery instead of copying it again. Code 3 when
  // a folder of the path does not exist.
  virtual Status delivered_before(const std::string& path, bool& delivered) {
    (void)path;
    delivered = false;
    return Status::Ok();
  }

  // Not a DOS call: the identity of an open file on the host (device,
  // inode, length, times), with which the block copy ties its copy to the
  // source it read. Code 6 for a handle that is not open.
  virtual Status file_identity(Handle handle, FileIdentity& identity) = 0;
  // Not a DOS call: whether the path still names that file, unchanged: the
  // same identity, length and times. `same` is false when the name is gone,
  // names another file, or the file has changed. A critical error with
  // extended error 32 (sharing violation) when another process has opened
  // the file for writing since the machine began to read it. Code 3 when a
  // folder of the path does not exist.
  virtual Status same_file(const std::string& path, const FileIdentity& identity, bool& same) = 0;

  // Not a DOS call: whether the file could be deleted now, asked before a
  // copy begins, so that a source that could not be deleted after its copy
  // (read-only, on a read-only file system, in a folder this user may not
  // change, another's in a sticky folder, immutable or append-only) is not
  // copied at all: it would stay beside its copy and be delivered again on
  // every pass. Code 5 (the record says why), 2 (no such file), 3 (a folder
  // of the path does not exist). A machine that cannot tell answers Ok.
  virtual Status deletable(const std::string& path) {
    (void)path;
    return Status::Ok();
  }

  // Not a DOS call: tells whether two completed directory paths name one
  // and the same folder of the host (two letters mapped to one folder, a
  // link, a detour). The run refuses to move a folder onto itself. Code 3
  // when either is not a folder.
  virtual Status same_folder(const std::string& a, const std::string& b, bool& same) = 0;

  // Not a DOS call: takes an exclusive hold on a completed directory path
  // for the rest of the process, so that two runs never work on one folder
  // at once (the name probe counts an empty file free, and another run's
  // copy begins as one). Code 5 with extended error 33 (lock violation) when
  // another process holds it; code 3 when the path is not a folder. A
  // machine without such holds answers Ok.
  virtual Status hold_folder(const std::string& dir) {
    (void)dir;
    return Status::Ok();
  }

  // ---- Diagnostics: why a call failed, what the program never sees, and
  // the lines for the host's own stream ----

  // Not a DOS call: the sentence that refuses the arguments as the host gave
  // them, when the machine could not make a command tail of them (a host
  // path with no DOS path of its own); empty when it could. The run shows it
  // before the start screen and ends with exit status 255.
  virtual std::string argument_refusal() { return {}; }

  // Not a DOS call: why the last failing call failed (see cause.h), for the
  // one line of a stop that names the file and the cause. A call that works
  // on a file anew (open, create, read, write, seek, rename, find, commit,
  // the identity checks, exec) clears the record as it begins, so it holds
  // a failure only while no such call has followed it; close and delete
  // keep it (they clean up after a failure). A write that stops short for
  // want of room records why. Empty when there is nothing to tell.
  virtual Cause last_failure() { return {}; }
  // Not a DOS call: why the machine's own listing (the built-in DIR) could
  // not list the folder it was asked for, for the rest of the run; empty
  // when it could, or when the listing was another program.
  virtual Cause listing_failure() { return {}; }
  // Not a DOS call: while kept, the record of the last failure stays as it
  // is, so that the calls that clean up after a failure (closing, removing
  // an abandoned copy) neither clear nor replace it.
  virtual void keep_failure(bool keep) { (void)keep; }
  // Not a DOS call: the host names in a completed directory path that have
  // no DOS form and so are never seen by the program, in byte order (names
  // the host hides, beginning with a dot, left out); empty when there are
  // none or the folder does not resolve.
  virtual std::vector<std::string> names_without_form(const std::string& dir) {
    (void)dir;
    return {};
  }
  // Not a DOS call: a line for the host's own error stream, written when the
  // machine ends, after the screen has been given back, so that it never
  // lands inside the drawing. A machine without such a stream drops it.
  virtual void tell_host(const std::string& line) { (void)line; }
  // Not a DOS call: the machine that a wrapper around this one is (see
  // dos_wrapper.h), so that the calls this machine makes on its own behalf
  // (the built-in DIR's list file) are the wrapper's calls too, and the
  // faults it injects reach them. Null: no wrapper any more.
  virtual void route_through(Dos* outer) { (void)outer; }
};

}  // namespace dos
