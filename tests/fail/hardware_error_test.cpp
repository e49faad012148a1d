// How the machine's failures become error numbers: a hardware error by its
// critical code and the kind of device, the sharing or lock violation that
// overrides it, a refused access, and the machine asked for the extended
// error and to reset the disk buffers.
#include "fail/hardware_error.h"

#include <gtest/gtest.h>

#include "dos/testing/null_dos.h"
#include "fail/errors.h"

namespace {

using dos::DeviceKind;
using fail::Extended;

struct CriticalCase {
  uint8_t code;
  uint8_t disk;
  uint8_t character;
};

TEST(HardwareError, CriticalErrorsByDeviceKind) {
  const CriticalCase cases[] = {
      {dos::kCritWriteProtect, 70, 70},   {dos::kCritUnknownUnit, 68, 68},
      {dos::kCritNotReady, 71, 24},       {dos::kCritUnknownMedia, 72, 57},
      {dos::kCritOutOfPaper, 27, 27},     {dos::kCritWriteFault, 25, 25},
      {dos::kCritDataError, 57, 57},      {dos::kCritSeekError, 57, 57},
      {dos::kCritSectorNotFound, 57, 57}, {dos::kCritReadFault, 57, 57},
      {dos::kCritGeneralFailure, 57, 57}, {dos::kCritUnknownCommand, 57, 57},
  };
  const Extended none{};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(fail::CriticalNumber(c.code, DeviceKind::kDisk, none), c.disk);
    EXPECT_EQ(fail::CriticalNumber(c.code, DeviceKind::kCharacter, none), c.character);
    // A sharing or lock violation gives 70 whatever the code.
    EXPECT_EQ(fail::CriticalNumber(c.code, DeviceKind::kDisk, {true, 32}), 70);
    EXPECT_EQ(fail::CriticalNumber(c.code, DeviceKind::kCharacter, {true, 33}), 70);
    // Other extended errors change nothing.
    EXPECT_EQ(fail::CriticalNumber(c.code, DeviceKind::kDisk, {true, 21}), c.disk);
  }
}

TEST(HardwareError, AccessRefusalIsSeventyOnlyForSharingOrLock) {
  EXPECT_EQ(fail::AccessNumber({true, 32}), 70);
  EXPECT_EQ(fail::AccessNumber({true, 33}), 70);
  EXPECT_EQ(fail::AccessNumber({true, 5}), 75);
  EXPECT_EQ(fail::AccessNumber({false, 32}), 75);  // no extended error before DOS 3
}

// The handler asks the machine: version, extended error, and resets the
// disk buffers on a write-protected medium.
class CountingDos : public dos::NullDos {
 public:
  dos::Version version() override { return {major, 0}; }
  uint16_t extended_error() override { return extended; }
  void reset_disk() override { ++resets; }
  uint8_t major = 5;
  uint16_t extended = 19;
  int resets = 0;
};

TEST(HardwareError, WriteProtectResetsDiskBuffersFirst) {
  CountingDos m;
  EXPECT_EQ(fail::CriticalError(m, dos::Status::Critical(dos::kCritWriteProtect)), 70);
  EXPECT_EQ(m.resets, 1);
  EXPECT_EQ(fail::CriticalError(m, dos::Status::Critical(dos::kCritNotReady)), 71);
  EXPECT_EQ(m.resets, 1);
  m.extended = 32;
  EXPECT_EQ(fail::CriticalError(m, dos::Status::Critical(dos::kCritNotReady)), 70);
  // Before DOS 3 there is no extended error to ask for.
  m.major = 2;
  EXPECT_EQ(fail::CriticalError(m, dos::Status::Critical(dos::kCritNotReady)), 71);
  EXPECT_EQ(fail::AccessError(m, dos::Status::Fail(5)), 75);
}

}  // namespace
