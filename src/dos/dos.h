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
};

// Extended error codes (function 59h) that the program distinguishes.
enum ExtendedCode : uint16_t {
  kExtSharingViolation = 32,
  kExtLockViolation = 33,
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
  uint16_t code = kOk;          // INT 21h error code when not critical
  bool critical = false;        // hardware trouble, reported through INT 24h
  uint8_t critical_code = 0;    // INT 24h code when critical
  DeviceKind device = DeviceKind::kDisk;

  bool ok() const { return !critical && code == kOk; }
  static Status Ok() { return {}; }
  static Status Fail(uint16_t c) { return {c, false, 0, DeviceKind::kDisk}; }
  static Status Critical(uint8_t cc, DeviceKind kind = DeviceKind::kDisk) {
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
  std::string name;   // DOS form, e.g. "0000012A.MSG"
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
  uint8_t weekday = 0;   // 0 = Sunday
};

struct Time {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

// Drive numbers: 0 = A, 1 = B, ... as 19h gives them. Functions that take a
// drive in DL (36h, 47h) use 0 for the current drive and 1 = A.
class Dos {
 public:
  virtual ~Dos() = default;

  // 30h
  virtual Version version() = 0;
  // 19h
  virtual uint8_t current_drive() = 0;
  // 36h; drive 0 = current, 1 = A
  virtual FreeSpace free_space(uint8_t drive) = 0;
  // 47h; drive 0 = current, 1 = A. The text has no drive, no leading
  // backslash, and is empty at the root.
  virtual Status current_directory(uint8_t drive, std::string& dir) = 0;

  // 3Ch: create or truncate, attribute 0 for an ordinary file.
  virtual Status create(const std::string& path, uint8_t attribute, Handle& handle) = 0;
  // 3Dh
  virtual Status open(const std::string& path, uint8_t access, Handle& handle) = 0;
  // 3Eh
  virtual Status close(Handle handle) = 0;
  // 3Fh: reads up to count bytes; done tells how many came (0 at the end).
  virtual Status read(Handle handle, void* buffer, size_t count, size_t& done) = 0;
  // 40h: writes count bytes; done tells how many went. A write of 0 bytes
  // cuts the file at the file pointer, as DOS does.
  virtual Status write(Handle handle, const void* buffer, size_t count, size_t& done) = 0;
  // 42h: moves the pointer; position is the new offset from the start.
  virtual Status seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) = 0;
  // 41h
  virtual Status remove(const std::string& path) = 0;
  // 56h: never replaces an existing file (code 5 then).
  virtual Status rename(const std::string& old_path, const std::string& new_path) = 0;
  // 4Eh / 4Fh on the caller's transfer area (1Ah points DOS at it).
  virtual Status find_first(const std::string& filespec, uint8_t attribute, FindArea& area) = 0;
  virtual Status find_next(FindArea& area) = 0;
  // 4400h
  virtual Status device_info(Handle handle, uint16_t& info) = 0;
  // 59h: the extended error of the last failing call.
  virtual uint16_t extended_error() = 0;
  // 5700h / 5701h
  virtual Status get_file_time(Handle handle, uint16_t& time, uint16_t& date) = 0;
  virtual Status set_file_time(Handle handle, uint16_t time, uint16_t date) = 0;
  // 0Dh: disk reset, flushes the system's buffers.
  virtual void reset_disk() = 0;
  // Makes the data and the directory entry of an open file durable. DOS has
  // no such call (commit file, 68h, came with 3.30); the copy uses it before
  // it deletes a source.
  virtual Status commit(Handle handle) = 0;

  // Not a DOS call: tells whether two completed directory paths name one
  // and the same folder of the host (two letters mapped to one folder, a
  // link, a detour). The run refuses to move a folder onto itself.
  virtual Status same_folder(const std::string& a, const std::string& b, bool& same) = 0;

  // Not a DOS call: takes an exclusive hold on a completed directory path
  // for the rest of the process, so that two runs never work on one folder
  // at once (the name probe counts an empty file free, and another run's
  // copy begins as one). Code 5 with extended error 33 (lock violation) when
  // another process holds it. A machine without such holds answers Ok.
  virtual Status hold_folder(const std::string& dir) {
    (void)dir;
    return Status::Ok();
  }

  // 2Ah / 2Ch
  virtual Date get_date() = 0;
  virtual Time get_time() = 0;

  // The environment block: strings of the form NAME=value, in order.
  virtual std::vector<std::string> environment() = 0;
  // The command tail of the running program (what the PSP holds at 81h),
  // without the terminating carriage return.
  virtual std::string command_tail() = 0;
  // 4B00h: load and run program with the command tail, wait for its end.
  virtual Status exec(const std::string& program, const std::string& tail) = 0;
};

}  // namespace dos
