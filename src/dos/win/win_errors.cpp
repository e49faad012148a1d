/*
 * Turns a Win32 error code into the status a DOS call returns, the extended error told afterwards,
 * and two flags for a full medium and for a file held by another process. A single switch picks
 * the result and keeps no state. Refused requests become plain failures, while trouble with the
 * drive or medium becomes a critical error of the disk.
 */
#include "dos/win/win_errors.h"

#include <windows.h>

namespace dos::win {
namespace {

MappedError Plain(uint16_t code) { return {Status::Fail(code), code, false, false}; }

// DOS reports the extended error of a critical error as 19 + its code.
MappedError Crit(uint8_t cc) {
  // A critical code of 2, for instance, comes with extended error 21.
  return {Status::Critical(cc, DeviceKind::kDisk), static_cast<uint16_t>(19 + cc), false, false};
}

}  // namespace

MappedError MapWin32(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return {Status::Ok(), 0, false, false};
    case ERROR_FILE_NOT_FOUND:
      return Plain(kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return Plain(kPathNotFound);
    case ERROR_TOO_MANY_OPEN_FILES:
      return Plain(kTooManyOpenFiles);
    // A taken name, a folder that is not empty and a true refusal come out alike here; a caller
    // that must tell them apart has to test the Win32 code itself.
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING:
      return Plain(kAccessDenied);
    case ERROR_SHARING_VIOLATION:
      // The status alone looks like any refusal; the extended error and the last flag set it
      // apart.
      return {Status::Fail(kAccessDenied), kExtSharingViolation, false, true};
    case ERROR_LOCK_VIOLATION:
      return {Status::Fail(kAccessDenied), kExtLockViolation, false, true};
    case ERROR_NOT_SAME_DEVICE:
      return Plain(kNotSameDevice);
    case ERROR_INVALID_HANDLE:
      return Plain(kInvalidHandle);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return Plain(kOutOfMemory);
    case ERROR_INVALID_DRIVE:
      return Plain(kInvalidDrive);
    case ERROR_WRITE_PROTECT:
      return Crit(kCritWriteProtect);
    case ERROR_NOT_READY:
      return Crit(kCritNotReady);
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return Crit(kCritUnknownUnit);
    case ERROR_CRC:
      return Crit(kCritDataError);
    case ERROR_SEEK:
      return Crit(kCritSeekError);
    case ERROR_SECTOR_NOT_FOUND:
      return Crit(kCritSectorNotFound);
    case ERROR_WRITE_FAULT:
      return Crit(kCritWriteFault);
    case ERROR_READ_FAULT:
      return Crit(kCritReadFault);
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return Crit(kCritGeneralFailure);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      // Outside a write: no room for the entry, as DOS says of a full
      // directory (code 5, extended error 82).
      return {Status::Fail(kAccessDenied), kExtCannotMake, true, false};
    // A code without a case of its own still fails, so no unknown error passes for success.
    default:
      return Plain(kInvalidFunction);
  }
}

}  // namespace dos::win
