// Writers the machine cannot see: run as another user over files root
// owns (the ordinary spool, whose producer is the mail system), no lease is
// granted, so a file is a mail only once it has been quiet for the settle
// time; on a FUSE folder written behind the mount, likewise. A quiet file
// moves; one a producer still writes into waits for a later pass and is
// named on standard error, with the reason once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "reliability/sweep_tree.h"
#include "support/fuse_folder.h"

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
  std::atomic<bool> run_over{false};
  std::string last_line;
  std::thread producer([&] {
    std::ofstream out(tree.Path("c/in/0000000B.MSG"), std::ios::app);
    for (int line = 0; !run_over; ++line) {
      last_line = "line " + std::to_string(line) + "\n";
      out << last_line << std::flush;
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
  run_over = true;
  producer.join();

  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(tree.Read("c/out/0000000A.MSG"), "a quiet mail\n");
  EXPECT_FALSE(tree.Exists("c/out/0000000B.MSG"));
  EXPECT_TRUE(tree.Read("c/in/0000000B.MSG").ends_with(last_line));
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
  EXPECT_TRUE(tree.Read("c/out/0000000B.MSG").ends_with(last_line));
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

namespace reliability {
namespace {

// A FUSE folder written behind the mount (bindfs over a folder that the
// producer writes into directly): the kernel grants the lease there, and
// the writer never breaks it, so only the settle time keeps the growing
// mail back. It is left for a later pass and named; once it is quiet, the
// next pass delivers it whole. On the rename path the destination is in
// the same mount, on the copy path on another drive.
TEST(Settle, AMailWrittenBehindAFuseMountWaitsUntilItIsQuiet) {
  struct Case {
    const char* name;
    const char* destination;  // as typed
    const char* folder;       // its folder in the tree
  };
  const Case cases[] = {{"Rename", "C:\\SPOOL\\OUT", "u/out"}, {"Copy", "D:\\OUT", "d/out"}};
  for (const Case& c : cases) {
    Tree tree;
    for (const char* dir : {"u/in", "u/out", "c/spool", "c/work", "d/out"}) tree.MakeDir(dir);
    tw_test::FuseFolder fuse(tree.Path("u"), tree.Path("c/spool"));
    if (!fuse.mounted()) GTEST_SKIP() << "no FUSE folder: " << fuse.why_not();
    tree.Write("u/in/0000000A.MSG", "a quiet mail\n", 1'600'000'000);
    tree.Write("u/in/0000000B.MSG", "the start of a mail\n", 1'600'000'100);
    std::string whole = "the start of a mail\n";

    // The producer writes a line every tenth of a second for as long as the
    // first run lasts, however late a loaded machine starts it.
    std::atomic<bool> run_over{false};
    std::thread producer([&] {
      std::ofstream out(tree.Path("u/in/0000000B.MSG"), std::ios::app);
      for (int line = 0; !run_over; ++line) {
        const std::string text = "line " + std::to_string(line) + "\n";
        out << text << std::flush;
        whole += text;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    Launch l;
    l.binary = ProgramBinary();
    l.args = {"C:\\SPOOL\\IN", c.destination};
    l.cwd = tree.Path("c/work");
    // Twenty lines within a settle time: a loaded machine that holds the
    // producer back for a second must not make the growing mail look quiet.
    l.extra_env = {"TARNWICK_SETTLE=2"};
    const Outcome o = tree.Run(l);
    run_over = true;
    producer.join();

    EXPECT_EQ(o.exit_status, 0) << c.name << "\n" << o.out;
    EXPECT_EQ(tree.List(c.folder), std::vector<std::string>{"0000000A.MSG"})
        << c.name << ": the growing mail was delivered\n"
        << o.out;
    EXPECT_EQ(tree.Read("u/in/0000000B.MSG"), whole) << c.name;
    EXPECT_NE(o.out.find("tarnwick: writers to C:\\SPOOL\\IN cannot be seen (a FUSE or network "
                         "file system)"),
              std::string::npos)
        << c.name << "\n"
        << o.out;
    EXPECT_NE(o.out.find("tarnwick: left for a later pass, it was still changing: "
                         "C:\\SPOOL\\IN\\0000000B.MSG"),
              std::string::npos)
        << c.name << "\n"
        << o.out;

    const Outcome next = tree.Run(l);
    EXPECT_EQ(next.exit_status, 0) << c.name << "\n" << next.out;
    EXPECT_EQ(tree.Read(std::string(c.folder) + "/0000000B.MSG"), whole) << c.name;
    EXPECT_EQ(tree.Read(std::string(c.folder) + "/0000000A.MSG"), "a quiet mail\n") << c.name;
    EXPECT_EQ(tree.List("u/in"), std::vector<std::string>{}) << c.name;
  }
}

// A producer storm over another user's files: several producers, as root,
// each write mails in place in the source, a line at a time with short
// pauses, while passes as nobody (no lease over root's files) run one after
// another, and a few more once the producers are done. No mail is taken
// while its producer still writes it (each producer checks, before each
// line, that its name still names its file); every mail arrives whole and
// unmixed, exactly once; nothing stays behind.
TEST(Settle, AProducerStormOverAnotherUsersFilesDeliversEveryMailWholeOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the program as another user: needs root";
  struct Case {
    const char* name;
    const char* destination;
    const char* folder;
  };
  const Case cases[] = {{"Rename", "C:\\OUT", "c/out"}, {"Copy", "D:\\OUT", "d/out"}};
  constexpr int kProducers = 4;
  constexpr int kMails = 10;  // each
  constexpr int kLines = 8;   // each, 50 ms apart
  for (const Case& c : cases) {
    Tree tree;
    for (const char* dir : {"c/in", "c/out", "c/work", "d/out"}) {
      ::chmod(tree.MakeDir(dir).c_str(), 0777);
    }
    for (std::string p = tree.root(); p.size() > 1; p = std::filesystem::path(p).parent_path()) {
      struct stat st;
      if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), st.st_mode | 0005);
    }
    for (const char* dir : {"c", "d"}) ::chmod(tree.Path(dir).c_str(), 0755);

    std::map<std::string, std::string> mails;  // name -> whole bytes
    for (int p = 0; p < kProducers; ++p) {
      for (int m = 0; m < kMails; ++m) {
        char name[16];
        std::snprintf(name, sizeof name, "%02X%06X.MSG", p, m);
        std::string bytes;
        for (int line = 0; line < kLines; ++line) {
          bytes += "mail " + std::to_string(p) + "-" + std::to_string(m) + " line " +
                   std::to_string(line) + " " +
                   tw_test::Pattern(40, static_cast<uint32_t>(p * 1000 + m * 10 + line)) + "\n";
        }
        mails.emplace(name, bytes);
      }
    }
    std::atomic<int> producing{kProducers};
    std::mutex faults_lock;
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& what) {
      std::lock_guard<std::mutex> hold(faults_lock);
      faults.push_back(what);
    };
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        for (int m = 0; m < kMails; ++m) {
          char name[16];
          std::snprintf(name, sizeof name, "%02X%06X.MSG", p, m);
          const std::string path = tree.Path(std::string("c/in/") + name);
          const std::string& bytes = mails.at(name);
          const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          if (fd < 0) {
            fault(std::string("cannot make ") + name);
            continue;
          }
          const size_t line_size = bytes.size() / kLines;
          for (int line = 0; line < kLines; ++line) {
            if (line > 0) {
              struct stat mine;
              struct stat named;
              if (::fstat(fd, &mine) != 0 || ::stat(path.c_str(), &named) != 0 ||
                  mine.st_ino != named.st_ino) {
                fault(std::string(name) + " was taken before line " + std::to_string(line));
              }
            }
            if (::write(fd, bytes.data() + static_cast<size_t>(line) * line_size, line_size) !=
                static_cast<ssize_t>(line_size)) {
              fault(std::string("cannot write ") + name);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          ::close(fd);
        }
        --producing;
      });
    }

    Launch l;
    l.binary = ProgramBinary();
    l.args = {"C:\\IN", c.destination};
    l.cwd = tree.Path("c/work");
    l.extra_env = {"TARNWICK_SETTLE=1"};
    l.uid = kNobody;
    int passes = 0;
    int after = 0;  // passes once the producers were done
    while (passes < 30) {
      const bool done = producing == 0;
      if (done && (after >= 5 || tree.List("c/in") == std::vector<std::string>{})) break;
      const Outcome o = tree.Run(l);
      ++passes;
      after += done ? 1 : 0;
      EXPECT_EQ(o.exit_status, 0) << c.name << " pass " << passes << "\n" << o.out;
    }
    for (std::thread& t : producers) t.join();

    for (const std::string& f : faults) ADD_FAILURE() << c.name << ": " << f;
    EXPECT_EQ(tree.List("c/in"), std::vector<std::string>{}) << c.name << " after " << passes;
    const Folder out = tree.Snapshot(c.folder);
    for (const auto& [name, bytes] : mails) {
      const auto it = out.find(name);
      if (it == out.end()) {
        ADD_FAILURE() << c.name << ": " << name << " was not delivered";
      } else if (it->second.bytes != bytes) {
        ADD_FAILURE() << c.name << ": " << name << " delivered with " << it->second.bytes.size()
                      << " of " << bytes.size() << " bytes or other bytes";
      }
    }
    for (const auto& [name, entry] : out) {
      EXPECT_EQ(mails.count(name), 1u) << c.name << ": " << name << " is no mail of a producer";
    }
  }
}

}  // namespace
}  // namespace reliability
