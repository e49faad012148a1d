// Handles: the standard ones every program starts with, the lowest free
// number from 5 for each file, a close that frees its handle even when it
// fails, and code 6 with every output left as it was for a handle that is
// not open.
#include <functional>

#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

using ContractHandles = Contract;

TEST_F(ContractHandles, StandardHandlesAreOpenAndThreeIsNot) {
  uint16_t info = 0;
  for (dos::Handle h : {dos::kStdIn, dos::kStdOut, dos::kStdErr}) {
    EXPECT_TRUE(machine->device_info(h, info).ok()) << "handle " << h;
  }
  EXPECT_EQ(machine->device_info(3, info).code, dos::kInvalidHandle);
  EXPECT_EQ(machine->close(3).code, dos::kInvalidHandle);
  // A closed standard handle is closed for the machine, not reused by a file.
  ASSERT_TRUE(machine->close(dos::kStdErr).ok());
  EXPECT_EQ(machine->device_info(dos::kStdErr, info).code, dos::kInvalidHandle);
  EXPECT_EQ(machine->close(dos::kStdErr).code, dos::kInvalidHandle);
  drives.Write("c/a.msg", "a");
  EXPECT_EQ(Open("C:\\A.MSG", dos::kRead), 5);
}

TEST_F(ContractHandles, EachFileGetsTheLowestFreeHandleFromFive) {
  drives.Write("c/a.msg", "a");
  const dos::Handle first = Open("C:\\A.MSG", dos::kRead);
  const dos::Handle second = Made("C:\\B.MSG", "b");
  const dos::Handle third = Open("C:\\A.MSG", dos::kRead);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  EXPECT_EQ(third, 7);
  ASSERT_TRUE(machine->close(second).ok());
  EXPECT_EQ(Open("C:\\B.MSG", dos::kRead), 6);
  EXPECT_EQ(Open("C:\\A.MSG", dos::kRead), 8);
}

TEST_F(ContractHandles, ADiskFileTellsItsDriveAndIsNoDevice) {
  drives.Write("d/f.txt", "x");
  const dos::Handle h = Open("D:\\F.TXT", dos::kRead);
  uint16_t info = 0;
  ASSERT_TRUE(machine->device_info(h, info).ok());
  EXPECT_EQ(info & dos::kDevIsDevice, 0);
  EXPECT_EQ(info & 0x3F, 3);  // D:
}

// A file published at its close whose name another process took meanwhile:
// the close fails, nothing is replaced, and the handle is free all the same.
TEST_F(ContractHandles, ACloseThatFailsFreesItsHandle) {
  const dos::Handle h = Made("D:\\LATE.MSG", "mine");
  drives.Write("d/LATE.MSG", "theirs");
  EXPECT_EQ(machine->close(h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->extended_error(), dos::kExtFileExists);
  EXPECT_EQ(drives.Read("d/LATE.MSG"), "theirs");
  EXPECT_EQ(machine->close(h).code, dos::kInvalidHandle);
  drives.Write("c/a.msg", "a");
  EXPECT_EQ(Open("C:\\A.MSG", dos::kRead), h);
}

// Every call on a handle, on one that is not open: code 6, the extended
// error 6, and its outputs as they were.
TEST_F(ContractHandles, AHandleThatIsNotOpenIsCodeSixAndChangesNothing) {
  struct Case {
    const char* call;
    std::function<dos::Status(dos::Dos&, dos::Handle)> run;
  };
  const Case cases[] = {
      {"read",
       [](dos::Dos& m, dos::Handle h) {
         char buffer[4] = {'k', 'e', 'e', 'p'};
         size_t done = 77;
         const dos::Status s = m.read(h, buffer, sizeof buffer, done);
         EXPECT_EQ(done, 0u);
         EXPECT_EQ(std::string(buffer, 4), "keep");
         return s;
       }},
      {"write",
       [](dos::Dos& m, dos::Handle h) {
         size_t done = 77;
         const dos::Status s = m.write(h, "abc", 3, done);
         EXPECT_EQ(done, 0u);
         return s;
       }},
      {"seek",
       [](dos::Dos& m, dos::Handle h) {
         uint32_t position = 77;
         const dos::Status s = m.seek(h, 0, dos::kFromStart, position);
         EXPECT_EQ(position, 77u);
         return s;
       }},
      {"close", [](dos::Dos& m, dos::Handle h) { return m.close(h); }},
      {"discard", [](dos::Dos& m, dos::Handle h) { return m.discard(h); }},
      {"device_info",
       [](dos::Dos& m, dos::Handle h) {
         uint16_t info = 77;
         const dos::Status s = m.device_info(h, info);
         EXPECT_EQ(info, 77u);
         return s;
       }},
      {"get_file_time",
       [](dos::Dos& m, dos::Handle h) {
         uint16_t time = 77;
         uint16_t date = 88;
         const dos::Status s = m.get_file_time(h, time, date);
         EXPECT_EQ(time, 77u);
         EXPECT_EQ(date, 88u);
         return s;
       }},
      {"set_file_time", [](dos::Dos& m, dos::Handle h) { return m.set_file_time(h, 0, 0x21); }},
      {"commit", [](dos::Dos& m, dos::Handle h) { return m.commit(h); }},
      {"commit_copy", [](dos::Dos& m, dos::Handle h) { return m.commit_copy(h, h); }},
      {"file_identity",
       [](dos::Dos& m, dos::Handle h) {
         dos::FileIdentity identity{1, 2, 3, 4, 5};
         const dos::Status s = m.file_identity(h, identity);
         EXPECT_EQ(identity, (dos::FileIdentity{1, 2, 3, 4, 5}));
         return s;
       }},
  };
  drives.Write("c/a.msg", "a");
  const dos::Handle closed = Open("C:\\A.MSG", dos::kRead);
  ASSERT_TRUE(machine->close(closed).ok());
  for (const Case& c : cases) {
    for (dos::Handle h : {closed, dos::Handle{3}, dos::Handle{99}}) {
      SCOPED_TRACE(std::string(c.call) + " on handle " + std::to_string(h));
      const dos::Status s = c.run(*machine, h);
      EXPECT_FALSE(s.critical);
      EXPECT_EQ(s.code, dos::kInvalidHandle);
      EXPECT_EQ(machine->extended_error(), dos::kInvalidHandle);
    }
  }
}

}  // namespace
}  // namespace contract
