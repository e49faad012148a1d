// Never through a link: a symbolic link under the list file's name, the
// log's name, a destination name or the untested digit-5 name is never
// written through (the machine refuses the create or the open for writing
// as access denied); its target, a file outside the spool, keeps its bytes
// and its time, the link stays, and the mail is whole in one place. The run
// stops where the refusal meets it: the list file cannot be created, the log
// cannot be opened (the move stands), the digit-5 name cannot be written. A
// link under the listed name itself is a taken name to the probe (it reads
// through the link and finds content), so the mail goes to the next name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/spool.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;

struct LinkCase {
  const char* name;
  const char* link;                // the link, below the root
  std::vector<const char*> taken;  // files with content under the earlier candidate names
  int exit_status;
  const char* text;     // in the output
  const char* mail_at;  // where the mail is afterwards: "in", or its name in OUT
};

class LinkTest : public ::testing::TestWithParam<std::tuple<LinkCase, bool>> {};

TEST_P(LinkTest, TheLinkIsRefusedAndItsTargetUntouched) {
  const LinkCase& c = std::get<0>(GetParam());
  const bool copy = std::get<1>(GetParam());
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.MakeDir("d/out");
  spool.MakeDir("elsewhere");
  spool.Write("elsewhere/target", "not mail", kBase - 100);
  spool.Write("c/in/A000012A.MSG", "mail", kBase);
  const std::string out = copy ? "d/out" : "c/out";
  for (const char* name : c.taken) spool.Write(out + "/" + name, "other mail", kBase - 50);
  std::string link = c.link;
  if (link.starts_with("out/")) link = out + link.substr(3);
  ASSERT_EQ(::symlink(spool.Path("elsewhere/target").c_str(), spool.Path(link).c_str()), 0);

  const Result r = spool.Run({"C:\\IN", copy ? "D:\\OUT" : "C:\\OUT", "A", "YES"});
  std::string listing;
  for (const std::string& name : spool.List(out)) listing += name + " ";
  EXPECT_EQ(r.exit_status, c.exit_status) << r.out << listing;
  EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  EXPECT_EQ(spool.Read("elsewhere/target"), "not mail");
  EXPECT_EQ(spool.MTime("elsewhere/target").sec, kBase - 100);
  EXPECT_EQ(spool.List("elsewhere"), std::vector<std::string>{"target"});
  char buf[4096];
  EXPECT_GT(::readlink(spool.Path(link).c_str(), buf, sizeof buf), 0) << "the link is gone";
  // The mail is whole in one place.
  const std::string at = c.mail_at;
  const std::string mail_path = at == "in" ? "c/in/A000012A.MSG" : out + "/" + at;
  ASSERT_TRUE(spool.Exists(mail_path)) << listing;
  EXPECT_EQ(spool.Read(mail_path), "mail");
  int copies = spool.Exists("c/in/A000012A.MSG") ? 1 : 0;
  for (const std::string& name : spool.List(out)) {
    if (spool.Path(out + "/" + name) != spool.Path(link) &&
        spool.Read(out + "/" + name) == "mail") {
      ++copies;
    }
  }
  EXPECT_EQ(copies, 1) << listing;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LinkTest,
    ::testing::Combine(
        ::testing::Values(
            LinkCase{"ListFile", "c/BROSKETT.DAT", {}, 255, "File creation error", "in"},
            LinkCase{"Log", "c/TARNWICK.LOG", {}, 255, "Path/File access error", "A000012A.MSG"},
            LinkCase{"Destination", "out/A000012A.MSG", {}, 0, "A000012A.MSG", "1000012A.MSG"},
            LinkCase{"DigitFive",
                     "out/5000012A.MSG",
                     {"A000012A.MSG", "1000012A.MSG", "2000012A.MSG", "3000012A.MSG",
                      "4000012A.MSG"},
                     255,
                     "File already exists",
                     "in"}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Copy" : "Rename");
    });

// When the listing cannot make its list file (here a link stands under the
// name), what the name leads to is not this run's list, even when it reads
// like one: the run stops before it moves a file, and the file the link
// names is neither read as a list nor written.
TEST(ListFileLink, AListThatCouldNotBeMadeIsNotRead) {
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("c/out");
  spool.MakeDir("elsewhere");
  spool.Write("elsewhere/list", "A000012A.MSG\r\n", kBase - 100);
  spool.Write("c/in/A000012A.MSG", "mail", kBase);
  ASSERT_EQ(::symlink(spool.Path("elsewhere/list").c_str(), spool.Path("c/BROSKETT.DAT").c_str()),
            0);
  const Result r = spool.Run({"C:\\IN", "C:\\OUT"});
  EXPECT_EQ(r.exit_status, 255) << r.out;
  EXPECT_NE(r.out.find("File not found"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("could not be listed: cannot create the list file"), std::string::npos)
      << r.err;
  EXPECT_EQ(spool.Read("c/in/A000012A.MSG"), "mail");
  EXPECT_TRUE(spool.List("c/out").empty());
  EXPECT_EQ(spool.Read("elsewhere/list"), "A000012A.MSG\r\n");
}

}  // namespace
}  // namespace e2e
