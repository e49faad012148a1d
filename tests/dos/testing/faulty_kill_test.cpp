// The kill fault of the fault-injecting machine: the process ends before
// the chosen call is made, with no clean-up.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "dos/testing/fault_entry.h"
#include "dos/testing/faulty_dos.h"
#include "dos/testing/null_dos.h"

namespace {

[[noreturn]] void ExitSeven() { std::_Exit(7); }

TEST(FaultyKill, EndsTheProcessBeforeTheChosenCall) {
  dos::NullDos inner;
  EXPECT_EXIT(
      {
        dos::FaultyDos dos(inner);
        dos.set_kill(&ExitSeven);
        if (!dos.Configure("any#3=kill")) std::_Exit(1);
        dos::Handle h = 0;
        (void)dos.open("C:\\A", dos::kRead, h);
        (void)dos.remove("C:\\A");
        (void)dos.close(h);  // the third call: never made
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(7), "");
}

// The kill sweep tells a kill from a stop by the signal: an exit, however
// quick, would pass for the program's own end.
TEST(FaultyKill, TheEntrysKillIsSigkill) {
  EXPECT_EXIT(dos::KillProcess(), ::testing::KilledBySignal(SIGKILL), "");
}

TEST(FaultyKill, IsReadFromTextForAnyKindAndTakesNoArgument) {
  dos::Fault f;
  EXPECT_TRUE(dos::FaultyDos::ParseFault("write#2=kill", f, nullptr));
  EXPECT_EQ(f.action, dos::Fault::Action::kKill);
  EXPECT_EQ(f.kind, dos::CallKind::kWrite);
  std::string error;
  EXPECT_FALSE(dos::FaultyDos::ParseFault("any#2=kill:9", f, &error));
}

}  // namespace
