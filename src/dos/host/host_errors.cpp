/*
 * Turns a host errno into a DOS error by handing a constant table of rows to a shared lookup, so a
 * change of mapping is a change of one row.
 */
#include "dos/host/host_errors.h"

#include <cerrno>

namespace dos::host {
namespace {

// Rows come in three kinds: plain codes, critical errors and a full medium. EBUSY and ETXTBSY give
// access denied like EACCES, but carry a sharing violation as second code, which keeps a file in
// use distinguishable from a refused one.
constexpr HostErrorRow kErrnoTable[] = {
    {ENOENT, MappedError::Plain(kFileNotFound)},
    {ENOTDIR, MappedError::Plain(kPathNotFound)},
    {ENAMETOOLONG, MappedError::Plain(kPathNotFound)},
    {ELOOP, MappedError::Plain(kPathNotFound)},
    {EMFILE, MappedError::Plain(kTooManyOpenFiles)},
    {ENFILE, MappedError::Plain(kTooManyOpenFiles)},
    {EACCES, MappedError::Plain(kAccessDenied)},
    {EPERM, MappedError::Plain(kAccessDenied)},
    {EEXIST, MappedError::Plain(kAccessDenied)},
    {EISDIR, MappedError::Plain(kAccessDenied)},
    {ENOTEMPTY, MappedError::Plain(kAccessDenied)},
    {EBUSY, MappedError::Plain(kAccessDenied, kExtSharingViolation)},
    {ETXTBSY, MappedError::Plain(kAccessDenied, kExtSharingViolation)},
    {EXDEV, MappedError::Plain(kNotSameDevice)},
    {EBADF, MappedError::Plain(kInvalidHandle)},
    {ENOMEM, MappedError::Plain(kOutOfMemory)},
    {EROFS, MappedError::Critical(kCritWriteProtect)},
    {EIO, MappedError::Critical(kCritGeneralFailure)},
    {ENXIO, MappedError::Critical(kCritUnknownUnit)},
    {ENODEV, MappedError::Critical(kCritUnknownUnit)},
    {ENOSPC, MappedError::Full()},
    {EDQUOT, MappedError::Full()},
    {EFBIG, MappedError::Full()},
};

}  // namespace

// Decides nothing itself: what an errno without a row becomes, 0 included, is up to MapHostError.
MappedError MapErrno(int err) { return MapHostError(kErrnoTable, err); }

}  // namespace dos::host
