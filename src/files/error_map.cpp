#include "files/error_map.h"

#include "fail/errors.h"

namespace files {

Extended ExtendedOf(dos::Dos& dos) {
  if (dos.version().major < 3) return {};
  return {true, dos.extended_error()};
}

static bool SharingOrLock(Extended ext) {
  return ext.present &&
         (ext.code == dos::kExtSharingViolation || ext.code == dos::kExtLockViolation);
}

uint8_t CriticalNumber(uint8_t critical_code, dos::DeviceKind device, Extended ext) {
  if (SharingOrLock(ext)) return fail::kPermissionDenied;
  const bool disk = device == dos::DeviceKind::kDisk;
  switch (critical_code) {
    case dos::kCritWriteProtect: return fail::kPermissionDenied;
    case dos::kCritUnknownUnit: return fail::kDeviceUnavailable;
    case dos::kCritNotReady: return disk ? fail::kDiskNotReady : fail::kDeviceTimeout;
    case dos::kCritUnknownMedia: return disk ? fail::kDiskMediaError : fail::kDeviceIOError;
    case dos::kCritOutOfPaper: return fail::kOutOfPaper;
    case dos::kCritWriteFault: return fail::kDeviceFault;
    default: return fail::kDeviceIOError;
  }
}

uint8_t CriticalError(dos::Dos& dos, const dos::Status& status) {
  const Extended ext = ExtendedOf(dos);
  if (status.critical_code == dos::kCritWriteProtect && !SharingOrLock(ext)) dos.reset_disk();
  return CriticalNumber(status.critical_code, status.device, ext);
}

uint8_t AccessNumber(Extended ext) {
  return SharingOrLock(ext) ? fail::kPermissionDenied : fail::kPathFileAccessError;
}

uint8_t AccessError(dos::Dos& dos, const dos::Status& status) {
  if (status.critical) return CriticalError(dos, status);
  return AccessNumber(ExtendedOf(dos));
}

uint8_t CreateNumber(uint16_t code, Extended ext) {
  switch (code) {
    case dos::kAccessDenied:
      return (!ext.present || ext.code == dos::kExtCannotMake) ? fail::kTooManyFiles
                                                               : fail::kPathFileAccessError;
    case dos::kFileNotFound: return fail::kFileNotFound;
    default: return fail::kPathFileAccessError;
  }
}

uint8_t RenameNumber(uint16_t code) {
  switch (code) {
    case dos::kFileNotFound: return fail::kFileNotFound;
    case dos::kPathNotFound: return fail::kPathNotFound;
    case dos::kAccessDenied: return fail::kFileAlreadyExists;
    case dos::kNotSameDevice: return fail::kRenameAcrossDisks;
    default: return fail::kIllegalFunctionCall;
  }
}

uint8_t DeleteNumber(uint16_t code) {
  return code == dos::kAccessDenied ? fail::kPathFileAccessError : fail::kFileNotFound;
}

}  // namespace files
