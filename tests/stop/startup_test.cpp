// The start-up refusal by the system's version.
#include "stop/startup.h"

#include <gtest/gtest.h>

#include "dos/testing/null_dos.h"

namespace {

// Answers with a version set by the test and gathers in `out` whatever goes to standard output.
// Writes to other handles succeed without a trace, so a message sent elsewhere shows up as a text
// mismatch.
class VersionDos : public dos::NullDos {
 public:
  explicit VersionDos(dos::Version v) : v_(v) {}
  dos::Version version() override { return v_; }
  dos::Status write(dos::Handle h, const void* b, size_t n, size_t& done) override {
    if (h == dos::kStdOut) out.append(static_cast<const char*>(b), n);
    done = n;
    return dos::Status::Ok();
  }
  std::string out;

 private:
  dos::Version v_;
};

TEST(StartupRefusalTest, ByVersion) {
  struct Case {
    uint8_t major, minor;
    std::optional<uint8_t> status;
    const char* text;
  };
  const char* r6004 = "\r\nrun-time error R6004\r\n- DOS 2.10 or later required";
  // The minor number counts as a whole number, not a decimal fraction: 2.9 is below 2.10 and is
  // refused. Major version 1 ends with status 0 and no text, which differs from nullopt, no
  // refusal.
  const Case cases[] = {
      {1, 0, 0, ""},
      {1, 99, 0, ""},
      {2, 0, 255, r6004},
      {2, 9, 255, r6004},
      {2, 10, std::nullopt, ""},
      {3, 30, std::nullopt, ""},
      {5, 0, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    VersionDos machine({c.major, c.minor});
    EXPECT_EQ(stop::StartupRefusal(machine), c.status) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(machine.out, c.text) << int(c.major) << "." << int(c.minor);
  }
}

}  // namespace
