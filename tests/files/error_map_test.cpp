#include "files/error_map.h"

#include <gtest/gtest.h>

#include "fail/errors.h"
#include "dos/testing/null_dos.h"

namespace {

using dos::DeviceKind;
using fail::Extended;

struct CriticalCase {
  uint8_t code;
  uint8_t disk;
  uint8_t character;
};

TEST(ErrorMap, CriticalErrorsByDeviceKind) {
  const CriticalCase cases[] = {
      {dos::kCritWriteProtect, 70, 70},    {dos::kCritUnknownUnit, 68, 68},
      {dos::kCritNotReady, 71, 24},        {dos::kCritUnknownMedia, 72, 57},
      {dos::kCritOutOfPaper, 27, 27},      {dos::kCritWriteFault, 25, 25},
      {dos::kCritDataError, 57, 57},       {dos::kCritSeekError, 57, 57},
      {dos::kCritSectorNotFound, 57, 57},  {dos::kCritReadFault, 57, 57},
      {dos::kCritGeneralFailure, 57, 57},  {dos::kCritUnknownCommand, 57, 57},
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

TEST(ErrorMap, AccessRefusalIsSeventyOnlyForSharingOrLock) {
  EXPECT_EQ(fail::AccessNumber({true, 32}), 70);
  EXPECT_EQ(fail::AccessNumber({true, 33}), 70);
  EXPECT_EQ(fail::AccessNumber({true, 5}), 75);
  EXPECT_EQ(fail::AccessNumber({false, 32}), 75);  // no extended error before DOS 3
}

TEST(ErrorMap, CreateRenameDeleteTables) {
  EXPECT_EQ(files::CreateNumber(5, {true, 82}), 67);
  EXPECT_EQ(files::CreateNumber(5, {false, 0}), 67);
  EXPECT_EQ(files::CreateNumber(5, {true, 5}), 75);
  EXPECT_EQ(files::CreateNumber(2, {true, 2}), 53);
  EXPECT_EQ(files::CreateNumber(3, {true, 3}), 75);
  EXPECT_EQ(files::CreateNumber(4, {true, 4}), 75);

  const std::pair<uint16_t, uint8_t> rename[] = {{2, 53}, {3, 76}, {5, 58}, {17, 74},
                                                 {4, 5},  {1, 5},  {18, 5}};
  for (auto [code, number] : rename) EXPECT_EQ(files::RenameNumber(code), number) << code;

  EXPECT_EQ(files::DeleteNumber(5), 75);
  EXPECT_EQ(files::DeleteNumber(2), 53);
  EXPECT_EQ(files::DeleteNumber(3), 53);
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

TEST(ErrorMap, WriteProtectResetsDiskBuffersFirst) {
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
