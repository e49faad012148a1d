// The register-block call: INT 21h function 57h by handle, refusals, the
// interrupt number outside a byte.
#include <cstring>

#include "files_fixture.h"

namespace tw_files_test {
namespace {

using files::REGTYPE;

// A number that does not fit a byte is refused before any register is copied: AX becomes FFFFh and
// the other seven keep their 9s, and nothing of the input block shows up in the output. The whole
// block is compared, so a stray write to any register would be seen.
TEST_F(FilesTest, SyscallOutsideAByteSetsOnlyAX) {
  const REGTYPE in{0x5700, 1, 2, 3, 4, 5, 6, 0x0001};
  for (int32_t n : {256, -1, 70000}) {
    REGTYPE out{9, 9, 9, 9, 9, 9, 9, 9};
    REGTYPE& r = files_->SYSCALL(n, in, out);
    EXPECT_EQ(&r, &out);
    const REGTYPE expected{0xFFFF, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
  }
}

// The same block is passed as input and output, so the call must have read its inputs before it
// stores results over them.
TEST_F(FilesTest, SyscallGetsAndSetsFileTimeInOneBlock) {
  Put("SPOOL/SRC.DAT", "source");
  files_->OPENBINARY("SRC.DAT", 1);
  files_->OPENBINARY("DST.DAT", 2);
  REGTYPE regs{};
  regs.AX = 0x5700;
  regs.BX = files_->FILEHANDLE(1);
  regs.FLAGS = 0xFFFF;  // only the bits of 0FD5h go in
  files_->SYSCALL(0x21, regs, regs);
  EXPECT_EQ(regs.FLAGS & 1, 0);
  EXPECT_EQ(regs.FLAGS & ~0x0FD5, 0);
  EXPECT_EQ(regs.AX, 0x5700);  // unchanged by the service
  uint16_t time = 0, date = 0;
  ASSERT_TRUE(machine_->get_file_time(files_->FILEHANDLE(1), time, date).ok());
  EXPECT_EQ(regs.CX, time);
  EXPECT_EQ(regs.DX, date);

  // The same block again, for the set on the copy.
  regs.AX = 0x5701;
  regs.BX = files_->FILEHANDLE(2);
  files_->SYSCALL(0x21, regs, regs);
  EXPECT_EQ(regs.FLAGS & 1, 0);
  // Both files are closed before the directory is searched, so the stamps compared are those that
  // outlast the close.
  files_->CLOSEFILES({1, 2});
  dos::FindArea src, dst;
  ASSERT_TRUE(machine_->find_first("C:\\SPOOL\\SRC.DAT", 0, src).ok());
  ASSERT_TRUE(machine_->find_first("C:\\SPOOL\\DST.DAT", 0, dst).ok());
  EXPECT_EQ(dst.time, src.time);
  EXPECT_EQ(dst.date, src.date);
  EXPECT_EQ(src.time, time);
}

// A refusal sets the carry, bit 0 of FLAGS, and puts the code in AX.
TEST_F(FilesTest, SyscallRefusals) {
  struct Case {
    int32_t interrupt;
    uint16_t ax;
    uint16_t bx;
    uint16_t result;
  };
  const Case cases[] = {
      {0x21, 0x5700, 200, dos::kInvalidHandle},  // no such handle
      {0x21, 0x5701, 200, dos::kInvalidHandle},
      {0x21, 0x5702, 1, 1},  // another subfunction
      {0x21, 0x3D00, 1, 1},  // another function
      {0x10, 0x5700, 1, 1},  // another interrupt
      {0x25, 0x5700, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ax);
    const REGTYPE in{c.ax, c.bx, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0};
    // Starts as zeros, so the values found in BX to DI can only have been copied from the input
    // block.
    REGTYPE out{};
    files_->SYSCALL(c.interrupt, in, out);
    EXPECT_EQ(out.FLAGS & 1, 1);
    EXPECT_EQ(out.AX, c.result);
    EXPECT_EQ(out.BX, c.bx);
    EXPECT_EQ(out.CX, 0x1111);
    EXPECT_EQ(out.DX, 0x2222);
    EXPECT_EQ(out.BP, 0x3333);
    EXPECT_EQ(out.SI, 0x4444);
    EXPECT_EQ(out.DI, 0x5555);
  }
}

// A hardware error does not come back as a carry with a code: it is raised, here as 71.
TEST_F(FilesTest, SyscallHardwareErrorRaises) {
  files_->OPENBINARY("A.DAT", 1);
  Fail("time", dos::Status::Critical(dos::kCritNotReady));
  REGTYPE regs{0x5700, files_->FILEHANDLE(1), 0, 0, 0, 0, 0, 0};
  EXPECT_RAISES(files_->SYSCALL(0x21, regs, regs), E(71));
}

}  // namespace
}  // namespace tw_files_test
