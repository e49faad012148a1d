#include "dos/host/host_errors.h"

#include <cerrno>

namespace dos::host {
namespace {

MappedError Plain(uint16_t code) { return {Status::Fail(code), code, false}; }

// DOS reports the extended error of a critical error as 19 + its code.
MappedError Crit(uint8_t cc) {
  return {Status::Critical(cc, DeviceKind::kDisk), static_cast<uint16_t>(19 + cc), false};
}

}  // namespace

MappedError MapErrno(int err) {
  switch (err) {
    case 0:
      return {Status::Ok(), 0, false};
    case ENOENT:
      return Plain(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Plain(kPathNotFound);
    case EMFILE:
    case ENFILE:
      return Plain(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
      return Plain(kAccessDenied);
    case EBUSY:
    case ETXTBSY:
      return {Status::Fail(kAccessDenied), kExtSharingViolation, false};
    case EXDEV:
      return Plain(kNotSameDevice);
    case EBADF:
      return Plain(kInvalidHandle);
    case ENOMEM:
      return Plain(kOutOfMemory);
    case EROFS:
      return Crit(kCritWriteProtect);
    case EIO:
      return Crit(kCritGeneralFailure);
    case ENXIO:
    case ENODEV:
      return Crit(kCritUnknownUnit);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // Outside a write: no room for the entry, as DOS says of a full
      // directory (code 5, extended error 82).
      return {Status::Fail(kAccessDenied), kExtCannotMake, true};
    default:
      return Plain(kInvalidFunction);
  }
}

}  // namespace dos::host
