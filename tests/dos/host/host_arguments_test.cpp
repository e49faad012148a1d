// Host paths given as arguments: each is taken as the DOS path of the mapped
// drive that holds it, or refused with a sentence that names the part that
// has no DOS path of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/host/host_dos.h"
#include "support/temp_drives.h"

namespace {

using dos::host::HostConfig;
using dos::host::HostDos;

class HostArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = drives_.Map('S', "s");
    drives_.MakeDir("s/spool/in");
    drives_.MakeDir("s/spool/deep/er");
    drives_.MakeDir("s/spool-incoming");
    drives_.MakeDir("s/spool-incoming2");
    drives_.MakeDir("s/two.dots.dir");
    drives_.Map('T', "s/spool/deep");
  }
  // The machine given `arguments` as the host gives them.
  std::unique_ptr<HostDos> Given(const std::vector<std::string>& arguments,
                                 std::map<char, std::string> drives = {}) {
    HostConfig config;
    config.drives = drives.empty() ? std::map<char, std::string>{{'S', drives_.Folder('S')},
                                                                 {'T', drives_.Folder('T')}}
                                   : drives;
    config.working_directory = s_;
    config.arguments = arguments;
    return std::make_unique<HostDos>(config);
  }

  tw_test::TempDrives drives_;
  std::string s_;
};

TEST_F(HostArguments, HostPathsBecomeTheDosPathsOfTheirDrives) {
  struct Case {
    std::vector<std::string> given;
    std::string tail;
  };
  const std::string s = drives_.Folder('S');
  const Case cases[] = {
      {{s + "/spool/in", "D:\\OUT", "0", "yes"}, "S:\\SPOOL\\IN D:\\OUT 0 yes"},
      {{s + "/Spool/IN"}, "S:\\SPOOL\\IN"},  // found as the host has it
      {{s + "//spool/./in/"}, "S:\\SPOOL\\IN"},
      {{s}, "S:\\"},
      {{s + "/spool/deep/er"}, "T:\\ER"},      // the longest mapping holds it
      {{s + "/spool/new"}, "S:\\SPOOL\\NEW"},  // not there yet: its own form
      {{s + "/spool/in/../in"}, "S:\\SPOOL\\IN"},
      {{"S:\\SPOOL\\IN", "IN", "*"}, "S:\\SPOOL\\IN IN *"},  // DOS paths stay
  };
  for (const Case& c : cases) {
    const auto dos = Given(c.given);
    EXPECT_EQ(dos->argument_refusal(), "") << c.given[0];
    EXPECT_EQ(dos->command_tail(), c.tail) << c.given[0];
  }
}

TEST_F(HostArguments, CIsTheHostRootUnlessMapped) {
  const std::string s = drives_.Folder('S');
  std::string expected = "C:";
  bool plain = true;
  for (const char c : s) {
    if (c == '/') {
      expected += '\\';
    } else if (c >= 'a' && c <= 'z') {
      expected += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      expected += c;
    } else {
      plain = false;
    }
  }
  if (!plain || s.find('.') != std::string::npos) GTEST_SKIP() << "a root without a plain DOS form";
  const auto dos = Given({s + "/spool/in"}, {{'D', s + "/spool/deep"}});
  EXPECT_EQ(dos->command_tail(), expected + "\\SPOOL\\IN");
}

TEST_F(HostArguments, PathsWithoutADosPathOfTheirOwnAreRefusedByName) {
  struct Case {
    std::string given;
    std::string named;
  };
  const std::string s = drives_.Folder('S');
  const Case cases[] = {
      {s + "/two.dots.dir", "\"two.dots.dir\""},
      {s + "/spool-incoming2", "\"spool-incoming2\""},  // its form finds spool-incoming
      {s + "/a+b/in", "\"a+b\""},                       // not there, and no form either
  };
  for (const Case& c : cases) {
    const auto dos = Given({c.given, "D:\\OUT"});
    const std::string refusal = dos->argument_refusal();
    EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("map a drive letter"), std::string::npos) << refusal;
  }
  // The first of a long name's forms is its own.
  EXPECT_EQ(Given({s + "/spool-incoming"})->argument_refusal(), "");
}

TEST_F(HostArguments, APathNoDriveHoldsIsRefused) {
  const auto dos =
      Given({"/elsewhere/in", "D:\\OUT"}, {{'C', drives_.Folder('S')}, {'S', drives_.Folder('S')}});
  EXPECT_NE(dos->argument_refusal().find("No drive letter holds /elsewhere/in"), std::string::npos)
      << dos->argument_refusal();
}

}  // namespace
