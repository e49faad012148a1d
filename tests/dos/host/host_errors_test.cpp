// Host errors as DOS codes.
#include <gtest/gtest.h>

#include <cerrno>

#include "dos/host/host_errors.h"

namespace {

// One errno and what MapErrno must make of it. The code field is compared with critical_code or
// with the plain code, as the critical flag says, so a row needs only one of them.
struct ErrnoCase {
  int err;
  bool critical;
  uint16_t code;  // DOS code, or the critical code when critical
  uint16_t extended;
  bool short_write;
};

TEST(HostErrors, ErrnoTable) {
  const ErrnoCase cases[] = {
      {ENOENT, false, 2, 2, false},   {ENOTDIR, false, 3, 3, false},   {EMFILE, false, 4, 4, false},
      {ENFILE, false, 4, 4, false},   {EACCES, false, 5, 5, false},    {EPERM, false, 5, 5, false},
      {EEXIST, false, 5, 5, false},   {EXDEV, false, 17, 17, false},   {EBUSY, false, 5, 32, false},
      {ETXTBSY, false, 5, 32, false}, {EROFS, true, 0x00, 19, false},  {EIO, true, 0x0C, 31, false},
      {ENXIO, true, 0x01, 20, false}, {ENODEV, true, 0x01, 20, false}, {ENOSPC, false, 5, 82, true},
      {EDQUOT, false, 5, 82, true},   {EFBIG, false, 5, 82, true},     {ENOMEM, false, 8, 8, false},
      {EBADF, false, 6, 6, false},    {EPROTO, false, 1, 1, false},  // anything else: invalid
                                                                     // function
  };
  for (const ErrnoCase& c : cases) {
    dos::host::MappedError m = dos::host::MapErrno(c.err);
    EXPECT_EQ(m.status.critical, c.critical) << c.err;
    // In the critical rows the extended code is the critical code plus 19: 0x00 gives 19, 0x01
    // gives 20 and 0x0C gives 31. The full-disk errors are not critical: they give code 5 with
    // extended 82 and are marked as short writes.
    if (c.critical) {
      EXPECT_EQ(m.status.critical_code, c.code) << c.err;
      EXPECT_EQ(m.status.device, dos::DeviceKind::kDisk) << c.err;
    } else {
      EXPECT_EQ(m.status.code, c.code) << c.err;
    }
    EXPECT_EQ(m.extended, c.extended) << c.err;
    EXPECT_EQ(m.short_write, c.short_write) << c.err;
  }
}

}  // namespace
