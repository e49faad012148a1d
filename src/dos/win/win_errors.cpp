#include "dos/win/win_errors.h"

#include <windows.h>

namespace dos::win {

MappedError MapWin32(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return MappedError::Ok();
    case ERROR_FILE_NOT_FOUND:
      return MappedError::Plain(kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return MappedError::Plain(kPathNotFound);
    case ERROR_TOO_MANY_OPEN_FILES:
      return MappedError::Plain(kTooManyOpenFiles);
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING:
      return MappedError::Plain(kAccessDenied);
    case ERROR_SHARING_VIOLATION:
      return MappedError::Held(kExtSharingViolation);
    case ERROR_LOCK_VIOLATION:
      return MappedError::Held(kExtLockViolation);
    case ERROR_NOT_SAME_DEVICE:
      return MappedError::Plain(kNotSameDevice);
    case ERROR_INVALID_HANDLE:
      return MappedError::Plain(kInvalidHandle);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return MappedError::Plain(kOutOfMemory);
    case ERROR_INVALID_DRIVE:
      return MappedError::Plain(kInvalidDrive);
    case ERROR_WRITE_PROTECT:
      return MappedError::Critical(kCritWriteProtect);
    case ERROR_NOT_READY:
      return MappedError::Critical(kCritNotReady);
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return MappedError::Critical(kCritUnknownUnit);
    case ERROR_CRC:
      return MappedError::Critical(kCritDataError);
    case ERROR_SEEK:
      return MappedError::Critical(kCritSeekError);
    case ERROR_SECTOR_NOT_FOUND:
      return MappedError::Critical(kCritSectorNotFound);
    case ERROR_WRITE_FAULT:
      return MappedError::Critical(kCritWriteFault);
    case ERROR_READ_FAULT:
      return MappedError::Critical(kCritReadFault);
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return MappedError::Critical(kCritGeneralFailure);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return MappedError::Full();
    default:
      return MappedError::Plain(kInvalidFunction);
  }
}

}  // namespace dos::win
