// Win32 error codes as the DOS codes the program's tables expect.
#include <windows.h>

#include <gtest/gtest.h>

#include "dos/win/win_errors.h"

namespace dos::win {
namespace {

// Feeds Win32 error codes to MapWin32 and checks the parts of its answer. Ordinary failures give a
// DOS status code with critical unset, and device failures set critical and carry a critical code
// instead. Beside the status stands an extended code that can say more than the status does. A
// full disk is checked only through the short_write flag.
TEST(Win32Errors, MapToTheDosCodes) {
  struct Case {
    DWORD error;
    uint16_t code;
    // Sharing and lock violations both return kAccessDenied, so this second code is all that tells
    // a caller which of the two it met.
    uint16_t extended;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles, kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, kAccessDenied, kAccessDenied},
      {ERROR_FILE_EXISTS, kAccessDenied, kAccessDenied},
      {ERROR_ALREADY_EXISTS, kAccessDenied, kAccessDenied},
      {ERROR_SHARING_VIOLATION, kAccessDenied, kExtSharingViolation},
      {ERROR_LOCK_VIOLATION, kAccessDenied, kExtLockViolation},
      {ERROR_NOT_SAME_DEVICE, kNotSameDevice, kNotSameDevice},
      {ERROR_INVALID_HANDLE, kInvalidHandle, kInvalidHandle},
  };
  for (const Case& c : cases) {
    const MappedError m = MapWin32(c.error);
    EXPECT_FALSE(m.status.critical) << c.error;
    EXPECT_EQ(m.status.code, c.code) << c.error;
    EXPECT_EQ(m.extended, c.extended) << c.error;
  }
}

TEST(Win32Errors, DeviceTroubleIsACriticalError) {
  struct Case {
    DWORD error;
    uint8_t critical;
  } cases[] = {
      {ERROR_WRITE_PROTECT, kCritWriteProtect}, {ERROR_NOT_READY, kCritNotReady},
      {ERROR_BAD_UNIT, kCritUnknownUnit},       {ERROR_CRC, kCritDataError},
      {ERROR_WRITE_FAULT, kCritWriteFault},     {ERROR_READ_FAULT, kCritReadFault},
      {ERROR_GEN_FAILURE, kCritGeneralFailure},
  };
  for (const Case& c : cases) {
    const MappedError m = MapWin32(c.error);
    EXPECT_TRUE(m.status.critical) << c.error;
    EXPECT_EQ(m.status.critical_code, c.critical) << c.error;
    // Extended codes for device trouble follow the critical codes at a fixed distance: critical
    // code 2 must come out as 21.
    EXPECT_EQ(m.extended, 19 + c.critical) << c.error;
  }
}

TEST(Win32Errors, AFullDiskIsAShortWrite) {
  for (DWORD error : {DWORD{ERROR_DISK_FULL}, DWORD{ERROR_HANDLE_DISK_FULL}}) {
    EXPECT_TRUE(MapWin32(error).short_write) << error;
  }
  // Guards against a mapping that sets the flag for every error.
  EXPECT_FALSE(MapWin32(ERROR_ACCESS_DENIED).short_write);
}

}  // namespace
}  // namespace dos::win
