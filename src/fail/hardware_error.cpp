/*
 * Chooses the error number for a failed DOS call. CriticalNumber and AccessNumber decide from
 * their arguments alone, while CriticalError and AccessError first ask DOS for the extended error.
 * That error describes the last failing call, so it has to be fetched before other calls are made.
 */
#include "fail/hardware_error.h"

#include "fail/errors.h"

namespace fail {
namespace {

bool SharingOrLock(Extended ext) {
  return ext.present &&
         (ext.code == dos::kExtSharingViolation || ext.code == dos::kExtLockViolation);
}

}  // namespace

Extended ExtendedOf(dos::Dos& dos) {
  // The empty result has present false, which turns off the sharing and lock override.
  if (dos.version().major < 3) return {};
  return {true, dos.extended_error()};
}

uint8_t CriticalNumber(uint8_t critical_code, dos::DeviceKind device, Extended ext) {
  if (SharingOrLock(ext)) return kPermissionDenied;
  const bool disk = device == dos::DeviceKind::kDisk;
  switch (critical_code) {
    case dos::kCritWriteProtect:
      return kPermissionDenied;
    case dos::kCritUnknownUnit:
      return kDeviceUnavailable;
    case dos::kCritNotReady:
      // The same code splits by device: 71 for a disk, 24 for anything else.
      return disk ? kDiskNotReady : kDeviceTimeout;
    case dos::kCritUnknownMedia:
      return disk ? kDiskMediaError : kDeviceIOError;
    case dos::kCritOutOfPaper:
      return kOutOfPaper;
    case dos::kCritWriteFault:
      return kDeviceFault;
    default:
      return kDeviceIOError;
  }
}

uint8_t CriticalError(dos::Dos& dos, const dos::Status& status) {
  // Fetched ahead of reset_disk, so it still belongs to the failed call.
  const Extended ext = ExtendedOf(dos);
  if (status.critical_code == dos::kCritWriteProtect && !SharingOrLock(ext)) dos.reset_disk();
  return CriticalNumber(status.critical_code, status.device, ext);
}

uint8_t AccessNumber(Extended ext) {
  if (ext.present && ext.code == dos::kExtFileExists) return kFileAlreadyExists;
  return SharingOrLock(ext) ? kPermissionDenied : kPathFileAccessError;
}

uint8_t AccessError(dos::Dos& dos, const dos::Status& status) {
  if (status.critical) return CriticalError(dos, status);
  return AccessNumber(ExtendedOf(dos));
}

void RaiseFailed(dos::Dos& dos, const dos::Status& status, uint8_t number, Where where) {
  // For a critical status the caller's number is ignored.
  Raise(status.critical ? CriticalError(dos, status) : number, where);
}

}  // namespace fail
