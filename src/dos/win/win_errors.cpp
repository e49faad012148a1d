/*
 * Turns Win32 error codes into the DOS errors the program understands. A constant table pairs each
 * known code with a mapped error, and MapWin32 hands the table and the caller's code to the shared
 * MapHostError for the lookup. There is no state, so calls may come in any order.
 */
#include "dos/win/win_errors.h"

#include <windows.h>

namespace dos::win {
namespace {

// Several codes share one result, so the Win32 code can't be had back from it: ERROR_FILE_EXISTS
// and ERROR_DIR_NOT_EMPTY both become kAccessDenied. The row also picks the kind of error: Plain
// carries a DOS code, Held an extended code for a file or range in use, Critical a device error,
// and Full no code at all. Each Win32 code stands in one row; keep it so when adding.
constexpr HostErrorRow kWin32Table[] = {
    {ERROR_FILE_NOT_FOUND, MappedError::Plain(kFileNotFound)},
    {ERROR_PATH_NOT_FOUND, MappedError::Plain(kPathNotFound)},
    {ERROR_INVALID_NAME, MappedError::Plain(kPathNotFound)},
    {ERROR_BAD_PATHNAME, MappedError::Plain(kPathNotFound)},
    {ERROR_FILENAME_EXCED_RANGE, MappedError::Plain(kPathNotFound)},
    {ERROR_DIRECTORY, MappedError::Plain(kPathNotFound)},
    {ERROR_CANT_RESOLVE_FILENAME, MappedError::Plain(kPathNotFound)},
    {ERROR_TOO_MANY_OPEN_FILES, MappedError::Plain(kTooManyOpenFiles)},
    {ERROR_ACCESS_DENIED, MappedError::Plain(kAccessDenied)},
    {ERROR_FILE_EXISTS, MappedError::Plain(kAccessDenied)},
    {ERROR_ALREADY_EXISTS, MappedError::Plain(kAccessDenied)},
    {ERROR_DIR_NOT_EMPTY, MappedError::Plain(kAccessDenied)},
    {ERROR_CANNOT_MAKE, MappedError::Plain(kAccessDenied)},
    {ERROR_PRIVILEGE_NOT_HELD, MappedError::Plain(kAccessDenied)},
    {ERROR_DELETE_PENDING, MappedError::Plain(kAccessDenied)},
    {ERROR_SHARING_VIOLATION, MappedError::Held(kExtSharingViolation)},
    {ERROR_LOCK_VIOLATION, MappedError::Held(kExtLockViolation)},
    {ERROR_NOT_SAME_DEVICE, MappedError::Plain(kNotSameDevice)},
    {ERROR_INVALID_HANDLE, MappedError::Plain(kInvalidHandle)},
    {ERROR_NOT_ENOUGH_MEMORY, MappedError::Plain(kOutOfMemory)},
    {ERROR_OUTOFMEMORY, MappedError::Plain(kOutOfMemory)},
    {ERROR_INVALID_DRIVE, MappedError::Plain(kInvalidDrive)},
    {ERROR_WRITE_PROTECT, MappedError::Critical(kCritWriteProtect)},
    {ERROR_NOT_READY, MappedError::Critical(kCritNotReady)},
    {ERROR_BAD_UNIT, MappedError::Critical(kCritUnknownUnit)},
    {ERROR_DEV_NOT_EXIST, MappedError::Critical(kCritUnknownUnit)},
    {ERROR_CRC, MappedError::Critical(kCritDataError)},
    {ERROR_SEEK, MappedError::Critical(kCritSeekError)},
    {ERROR_SECTOR_NOT_FOUND, MappedError::Critical(kCritSectorNotFound)},
    {ERROR_WRITE_FAULT, MappedError::Critical(kCritWriteFault)},
    {ERROR_READ_FAULT, MappedError::Critical(kCritReadFault)},
    {ERROR_GEN_FAILURE, MappedError::Critical(kCritGeneralFailure)},
    {ERROR_IO_DEVICE, MappedError::Critical(kCritGeneralFailure)},
    {ERROR_DISK_FULL, MappedError::Full()},
    {ERROR_HANDLE_DISK_FULL, MappedError::Full()},
    {ERROR_FILE_TOO_LARGE, MappedError::Full()},
};

}  // namespace

// The parameter is unsigned long, the type behind DWORD, so the header needs no windows.h.
MappedError MapWin32(unsigned long error) { return MapHostError(kWin32Table, error); }

}  // namespace dos::win
