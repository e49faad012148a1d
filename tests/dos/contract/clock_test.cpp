// The machine's date and time: the local time of the host's clock, as the
// C library of the build tells it.
#include <chrono>
#include <ctime>

#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

using ContractClock = Contract;

std::time_t SecondNow() {
  using namespace std::chrono;
  return static_cast<std::time_t>(
      duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

TEST_F(ContractClock, TheDateAndTimeAreTheLocalTimeOfTheHostsClock) {
  // Read between two looks at the clock that see one second, so that a
  // second (or a day) turning over in between is never taken for a fault.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::time_t before = SecondNow();
    const dos::Date date = machine->get_date();
    const dos::Time time = machine->get_time();
    if (SecondNow() != before) continue;
    const std::tm* local = std::localtime(&before);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(date.year, local->tm_year + 1900);
    EXPECT_EQ(date.month, local->tm_mon + 1);
    EXPECT_EQ(date.day, local->tm_mday);
    EXPECT_EQ(date.weekday, local->tm_wday);
    EXPECT_EQ(time.hour, local->tm_hour);
    EXPECT_EQ(time.minute, local->tm_min);
    EXPECT_EQ(time.second, local->tm_sec > 59 ? 59 : local->tm_sec);
    EXPECT_LT(time.hundredths, 100);
    return;
  }
  FAIL() << "the clock turned a second over at every look";
}

}  // namespace
}  // namespace contract
