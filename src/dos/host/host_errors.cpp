#include "dos/host/host_errors.h"

#include <cerrno>

namespace dos::host {

MappedError MapErrno(int err) {
  switch (err) {
    case 0:
      return MappedError::Ok();
    case ENOENT:
      return MappedError::Plain(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return MappedError::Plain(kPathNotFound);
    case EMFILE:
    case ENFILE:
      return MappedError::Plain(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
      return MappedError::Plain(kAccessDenied);
    case EBUSY:
    case ETXTBSY:
      return MappedError::Plain(kAccessDenied, kExtSharingViolation);
    case EXDEV:
      return MappedError::Plain(kNotSameDevice);
    case EBADF:
      return MappedError::Plain(kInvalidHandle);
    case ENOMEM:
      return MappedError::Plain(kOutOfMemory);
    case EROFS:
      return MappedError::Critical(kCritWriteProtect);
    case EIO:
      return MappedError::Critical(kCritGeneralFailure);
    case ENXIO:
    case ENODEV:
      return MappedError::Critical(kCritUnknownUnit);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return MappedError::Full();
    default:
      return MappedError::Plain(kInvalidFunction);
  }
}

}  // namespace dos::host
