// Writers the machine cannot see: run as another user over files root
// owns (the ordinary spool, whose producer is the mail system), no lease is
// granted, so a file is a mail only once it has been quiet for the settle
// time. A quiet file moves; one a producer still writes into waits for a
// later pass and is named on standard error, with the reason once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "reliability/sweep_tree.h"

namespace reliability {
namespace {

constexpr int kNobody = 65534;

TEST(Settle, AQuietFileOfAnotherUserMovesAndOneStillWrittenWaits) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the program as another user: needs root";
  Tree tree;
  for (const char* dir : {"c/in", "c/out", "c/work"}) ::chmod(tree.MakeDir(dir).c_str(), 0777);
  for (std::string p = tree.root(); p.size() > 1; p = std::filesystem::path(p).parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), st.st_mode | 0005);
  }
  ::chmod(tree.Path("c").c_str(), 0755);
  tree.Write("c/in/0000000A.MSG", "a quiet mail\n", 1'600'000'000);
  tree.Write("c/in/0000000B.MSG", "the start of a mail\n", 1'600'000'100);

  // The producer goes on writing the second mail in place, a line every
  // tenth of a second, for longer than the settle time.
  std::thread producer([&] {
    std::ofstream out(tree.Path("c/in/0000000B.MSG"), std::ios::app);
    for (int line = 0; line < 25; ++line) {
      out << "line " << line << "\n" << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  Launch l;
  l.binary = ProgramBinary();
  l.args = {"C:\\IN", "C:\\OUT"};
  l.cwd = tree.Path("c/work");
  l.extra_env = {"TARNWICK_SETTLE=1"};
  l.uid = kNobody;
  const Outcome o = tree.Run(l);
  producer.join();

  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(tree.Read("c/out/0000000A.MSG"), "a quiet mail\n");
  EXPECT_FALSE(tree.Exists("c/out/0000000B.MSG"));
  EXPECT_TRUE(tree.Read("c/in/0000000B.MSG").ends_with("line 24\n"));
  EXPECT_NE(o.out.find("tarnwick: writers to C:\\IN cannot be seen (files of another user"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("tarnwick: left for a later pass, it was still changing: "
                       "C:\\IN\\0000000B.MSG"),
            std::string::npos)
      << o.out;

  // Once it is quiet, the next pass moves it whole.
  const Outcome next = tree.Run(l);
  EXPECT_EQ(next.exit_status, 0) << next.out;
  EXPECT_TRUE(tree.Read("c/out/0000000B.MSG").ends_with("line 24\n"));
  EXPECT_EQ(next.out.find("left for a later pass"), std::string::npos) << next.out;
}

}  // namespace
}  // namespace reliability

namespace reliability {
namespace {

// Where the lease answers, a file another process holds open for writing is
// left for a later pass as before, and now said so.
TEST(Settle, AFileHeldOpenForWritingIsLeftAndNamed) {
  Tree tree;
  tree.MakeDir("c/in");
  tree.MakeDir("c/out");
  tree.MakeDir("c/work");
  tree.Write("c/in/0000000A.MSG", "a mail\n");
  tree.Write("c/in/0000000B.MSG", "still written\n");
  std::ofstream writer(tree.Path("c/in/0000000B.MSG"), std::ios::app);
  Launch l;
  l.binary = ProgramBinary();
  l.args = {"C:\\IN", "C:\\OUT"};
  l.cwd = tree.Path("c/work");
  const Outcome o = tree.Run(l);
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_TRUE(tree.Exists("c/out/0000000A.MSG"));
  EXPECT_TRUE(tree.Exists("c/in/0000000B.MSG"));
  EXPECT_NE(o.out.find("tarnwick: left for a later pass, another process was writing it: "
                       "C:\\IN\\0000000B.MSG"),
            std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace reliability
