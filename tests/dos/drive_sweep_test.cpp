// Which run made a hidden name, as the sweep reads the run a name carries:
// with a boot id the lock tells (here, or where locks reach elsewhere); the
// older "<pid>.<start>" is asked of the host's processes; anything else is
// taken to be alive.
#include "dos/drive_sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// A host whose boot is "b00t" and whose one live process is 42, started at 7.
struct FakeHost {
  static std::string ThisBoot() { return "b00t"; }
  static bool RunAlive(std::string_view pid, std::string_view start) {
    return pid == "42" && start == "7";
  }
};

// The same without a boot id of its own.
struct BootlessHost {
  static std::string ThisBoot() { return {}; }
  static bool RunAlive(std::string_view, std::string_view) { return false; }
};

TEST(MakerOfRun, ABootIdTellsHereOrElsewhereAndAPidIsAskedOfTheProcesses) {
  struct Case {
    const char* run;
    dos::Maker maker;
  };
  const Case cases[] = {
      {"b00t.42.7.0", dos::Maker::kHere},
      {"b00t.99.1.3", dos::Maker::kHere},  // the lock tells, not the pid
      {"0ther.42.7.0", dos::Maker::kElsewhere},
      {"b00t..7", dos::Maker::kHere},     // three parts, one of them empty
      {"b00t.42.7.", dos::Maker::kHere},  // a dot at the end makes no part
      {"42.7", dos::Maker::kAlive},
      {"42.8", dos::Maker::kGone},
      {"43.7", dos::Maker::kGone},
      {"42.7.", dos::Maker::kAlive},  // a dot at the end makes no part
      {".7", dos::Maker::kAlive},     // no pid: no answer
      {"42", dos::Maker::kAlive},
      {"", dos::Maker::kAlive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::MakerOfRun<FakeHost>(c.run), c.maker) << c.run;
  }
  // A host without a boot id never takes a name with one for its own.
  EXPECT_EQ(dos::MakerOfRun<BootlessHost>("b00t.42.7.0"), dos::Maker::kElsewhere);
  EXPECT_EQ(dos::MakerOfRun<BootlessHost>("42.7"), dos::Maker::kGone);
}

}  // namespace
