// A spool on a GlusterFS volume that two hosts share, each through its own
// client (two mounts of one volume served on loopback): a folder held
// through one client is held for the other too; a run in another PID
// namespace, whose process table does not show the first run, leaves that
// run's hidden bodies alone and takes over what a killed run left; another
// host's hidden file goes only when its lock is free; and a mail that the
// other client still writes is not taken before it has been quiet for the
// settle time. Each: every mail whole, exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "reliability/other_runs.h"
#include "reliability/sweep_tree.h"
#include "support/gluster_volume.h"
#include "support/wait.h"

namespace reliability {
namespace {

constexpr int64_t kBase = 1700000000;
constexpr const char* kBusy = "Another run is moving files of these folders: nothing moved.";

bool Hidden(const std::string& name) { return name.starts_with(".tarnwick-"); }

// Whether the child has ended, without reaping it.
bool Ended(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

std::string MailName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.MSG", n);
  return name;
}

class SharedVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "serves a GlusterFS volume: needs root";
    volume_ = std::make_unique<tw_test::GlusterVolume>(tree_.MakeDir("g"));
    if (volume_->unavailable()) GTEST_SKIP() << volume_->why_not();
    ASSERT_TRUE(volume_->up()) << volume_->why_not();
    for (const char* dir : {"c/work1", "c/work2"}) tree_.MakeDir(dir);
  }

  // The folders of the volume emptied, through the first client. They stay
  // the same folders: the other client may know them from its cache.
  void Fresh() {
    for (const char* dir : {"in", "in2", "out"}) {
      std::filesystem::create_directory(On(1, dir));
      for (const auto& entry : std::filesystem::directory_iterator(On(1, dir))) {
        std::filesystem::remove_all(entry.path());
      }
    }
    mails_.clear();
  }
  // A path on the volume through one client.
  std::string On(int client, const std::string& rel) const {
    return volume_->Mount(client) + "/" + rel;
  }
  // The tree's relative name of a folder on the volume through one client.
  static std::string Rel(int client, const std::string& dir) {
    return "g/m" + std::to_string(client) + "/" + dir;
  }
  // A mail written through the first client; `age` orders the listing.
  void Mail(const std::string& dir, int n, size_t size, int age) {
    const std::string bytes = tw_test::Pattern(size, static_cast<uint32_t>(n));
    tw_test::WriteFile(On(1, dir + "/" + MailName(n)), bytes);
    tw_test::SetMTime(On(1, dir + "/" + MailName(n)), {kBase + age * 60, 0});
    mails_.emplace(MailName(n), bytes);
  }

  // A run through one client: G: is the volume's root, and so is H:, so
  // that G: to G: renames and G: to H: copies.
  Launch Through(int client, const std::vector<std::string>& args, const std::string& settle,
                 bool other_pid_namespace = false) const {
    Launch l;
    l.binary = ProgramBinary();
    l.args = args;
    if (other_pid_namespace) {
      l.binary = "/usr/bin/unshare";
      l.args = {"--pid", "--fork", "--mount-proc", "--kill-child", ProgramBinary()};
      l.args.insert(l.args.end(), args.begin(), args.end());
    }
    l.cwd = tree_.Path("c/work" + std::to_string(client));
    l.extra_env = {"TARNWICK_DRIVE_G=" + volume_->Mount(client),
                   "TARNWICK_DRIVE_H=" + volume_->Mount(client), "TARNWICK_SETTLE=" + settle};
    return l;
  }

  // Every mail once in the destination, whole, under its own name, and
  // nothing else there or left in the source (hidden names neither).
  void ExpectEveryMailOnce(const std::string& where) const {
    std::vector<std::string> odd;
    const Folder out = tree_.Snapshot(Rel(2, "out"), &odd);
    EXPECT_TRUE(odd.empty()) << where;
    for (const auto& [name, bytes] : mails_) {
      const auto it = out.find(name);
      if (it == out.end()) {
        ADD_FAILURE() << where << ": " << name << " was not delivered";
      } else {
        EXPECT_TRUE(it->second.bytes == bytes)
            << where << ": " << name << " delivered with " << it->second.bytes.size() << " of "
            << bytes.size() << " bytes or other bytes";
      }
    }
    for (const auto& [name, entry] : out) {
      EXPECT_EQ(mails_.count(name), 1u) << where << ": " << name << " is no mail of the source";
    }
    EXPECT_EQ(tree_.List(Rel(2, "in")), std::vector<std::string>{}) << where;
  }

  Tree tree_;
  std::unique_ptr<tw_test::GlusterVolume> volume_;  // goes before the tree
  std::map<std::string, std::string> mails_;        // name -> bytes
};

// A run through the first client holds its folders while it waits for its
// mails to settle; a second run through the second client, on the same
// folders or only the same destination, is refused and moves nothing.
TEST_F(SharedVolume, AFolderHeldThroughOneClientIsRefusedThroughTheOther) {
  struct Case {
    const char* name;
    const char* second_source;  // the second run's source; its destination is G:\OUT
  };
  const Case cases[] = {{"TheSameFolders", "G:\\IN"}, {"OnlyTheDestination", "G:\\IN2"}};
  for (const Case& c : cases) {
    Fresh();
    for (int n = 1; n <= 30; ++n) Mail("in", n, static_cast<size_t>(100 + n), n);
    const std::string other = On(1, "in2/" + MailName(99));
    tw_test::WriteFile(other, "a mail of the other source\n");

    // The first run waits three seconds for its mails to settle, holding
    // both folders.
    const int first = tree_.Start(Through(1, {"G:\\IN", "G:\\OUT"}, "3"), ".first");
    ASSERT_TRUE(tw_test::WaitUntil(
        [&] {
          return tw_test::Exists(On(2, "in/.tarnwick-hold")) &&
                 tw_test::Exists(On(2, "out/.tarnwick-hold"));
        },
        10))
        << c.name << ": the first run's holds are not seen through the second client";
    const Outcome second = tree_.Run(Through(2, {c.second_source, "G:\\OUT"}, "0"));
    EXPECT_FALSE(Ended(first)) << c.name << ": the second run ended after the first";
    EXPECT_EQ(second.exit_status, 255) << c.name << "\n" << second.out;
    EXPECT_NE(second.out.find(kBusy), std::string::npos) << c.name << "\n" << second.out;
    size_t left = 0;
    for (const std::string& name : tree_.List(Rel(2, "in"))) left += Hidden(name) ? 0u : 1u;
    EXPECT_EQ(left, 30u) << c.name << ": the second run moved some";
    EXPECT_EQ(tw_test::ReadFile(other), "a mail of the other source\n") << c.name;

    const Outcome o = tree_.Wait(first, ".first");
    EXPECT_EQ(o.exit_status, 0) << c.name << "\n" << o.out;
    std::filesystem::remove(other);
    ExpectEveryMailOnce(c.name);
  }
}

// A hold file that the second client knew is replaced through the first
// (a run there ended and the next began) and locked there. For a moment
// the second client's kept name stands for the file that went, whose lock
// the volume refuses as stale: a run through the second client must still
// meet the live lock, and be refused without moving a mail.
TEST_F(SharedVolume, AHoldFileReplacedThroughTheOtherClientStillHolds) {
  Fresh();
  for (int n = 1; n <= 3; ++n) Mail("in", n, static_cast<size_t>(100 + n), n);
  const std::string hold = On(1, "in/.tarnwick-hold");
  tw_test::WriteFile(hold, "");
  struct stat seen;
  ASSERT_EQ(::stat(On(2, "in/.tarnwick-hold").c_str(), &seen), 0);
  std::filesystem::remove(hold);
  const int fd = ::open(hold.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  const Outcome o = tree_.Run(Through(2, {"G:\\IN", "G:\\OUT"}, "0"));
  ::close(fd);
  EXPECT_EQ(o.exit_status, 255) << o.out;
  EXPECT_NE(o.out.find(kBusy), std::string::npos) << o.out;
  size_t left = 0;
  for (const std::string& name : tree_.List(Rel(2, "in"))) left += Hidden(name) ? 0u : 1u;
  EXPECT_EQ(left, 3u) << "a run moved mails beside a live hold\n" << o.out;
  std::filesystem::remove(hold);
}

// The first run copies large mails through one client, its bodies under
// hidden names (the volume makes no nameless files); runs in other PID
// namespaces through the other client, which cannot see the first run in
// their process table, are refused and delete none of its bodies. Then a
// run killed in the middle of a copy leaves a body whose lock went with it:
// a run in another PID namespace takes it away and delivers everything.
TEST_F(SharedVolume, ARunInAnotherPidNamespaceSparesALiveBodyAndSweepsADeadOne) {
  Fresh();
  for (int n = 1; n <= 8; ++n) Mail("in", n, static_cast<size_t>(6'000'000 + n), n);
  const int first = tree_.Start(Through(1, {"G:\\IN", "H:\\OUT"}, "0"), ".first");
  const auto body_seen = [&] {
    for (const std::string& name : tree_.List(Rel(2, "out"))) {
      if (Hidden(name) && name != ".tarnwick-hold") return true;
    }
    return false;
  };
  int refused_beside_a_body = 0;
  for (int attempt = 0; attempt < 4 && !Ended(first); ++attempt) {
    if (!tw_test::WaitUntil([&] { return body_seen() || Ended(first); }, 20, 0.01)) break;
    if (Ended(first)) break;
    const Outcome second = tree_.Run(Through(2, {"G:\\IN", "H:\\OUT"}, "0", true));
    EXPECT_EQ(second.exit_status, 255) << second.out;
    EXPECT_NE(second.out.find(kBusy), std::string::npos) << second.out;
    ++refused_beside_a_body;
  }
  const Outcome o = tree_.Wait(first, ".first");
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_EQ(o.out.find("tarnwick: cannot"), std::string::npos) << o.out;
  EXPECT_GE(refused_beside_a_body, 1) << "no second run was started while a body was there";
  ExpectEveryMailOnce("live bodies");

  // A run killed while it copies a large mail. The mails have new names:
  // the second client may still see the old ones for a moment after they
  // went through the first (its entry cache), and would take them for names
  // in use.
  Fresh();
  Mail("in", 11, 40'000'000, 1);
  for (int n = 12; n <= 14; ++n) Mail("in", n, static_cast<size_t>(1000 + n), n);
  const int killed = tree_.Start(Through(1, {"G:\\IN", "H:\\OUT"}, "0"), ".killed");
  const bool copying = tw_test::WaitUntil(body_seen, 20, 0.01);
  ::kill(killed, SIGKILL);
  const Outcome k = tree_.Wait(killed, ".killed");
  ASSERT_TRUE(copying) << "the first run made no body to kill it beside\n" << k.out;
  EXPECT_EQ(k.signal, SIGKILL);
  const Outcome after = tree_.Run(Through(2, {"G:\\IN", "H:\\OUT"}, "0", true));
  EXPECT_EQ(after.exit_status, 0) << after.out;
  ExpectEveryMailOnce("after a kill\n" + k.out + "\n" + after.out);
}

// Hidden files of other runs in the destination, as the second client's
// host would leave them: a body whose lock that client holds (a live run
// there) stays, and so does one of this host's boot whose maker runs in
// another PID namespace, and a live record of a copy; a body of another
// host with no lock on it goes, since the volume's locks reach every
// client and a free lock proves its maker gone.
TEST_F(SharedVolume, AHiddenFileOfAnotherHostGoesOnlyWhenItsLockIsFree) {
  const std::string boot = BootDigits();
  if (boot.empty()) GTEST_SKIP() << "no boot id to tell this host by";
  Fresh();
  Mail("in", 1, 1000, 1);
  const std::string other_host = "0123456789ab.4242.777";
  const std::string live_remote = ".tarnwick-" + other_host + "-1.tmp";
  const std::string left_remote = ".tarnwick-" + other_host + "-2.tmp";
  const std::string live_namespace =
      ".tarnwick-" + boot + "." + std::to_string(::getpid()) + ".1-3.tmp";
  const std::string live_record = ".tarnwick-pending-" + other_host + "-4";
  tw_test::WriteFile(On(2, "out/" + left_remote), "part of a mail");
  const LockHolder remote(On(2, "out/" + live_remote));
  const LockHolder contained(On(2, "out/" + live_namespace));
  const LockHolder record(On(2, "out/" + live_record));
  ASSERT_TRUE(remote.locked() && contained.locked() && record.locked());

  const Outcome o = tree_.Run(Through(1, {"G:\\IN", "H:\\OUT"}, "0"));
  EXPECT_EQ(o.exit_status, 0) << o.out;
  for (const std::string& live : {live_remote, live_namespace, live_record}) {
    EXPECT_TRUE(tw_test::Exists(On(1, "out/" + live))) << live << " was taken away";
  }
  EXPECT_FALSE(tw_test::Exists(On(1, "out/" + left_remote)));
  EXPECT_EQ(tw_test::ReadFile(On(1, "out/" + MailName(1))), mails_.at(MailName(1)));
}

// A producer writes a mail through the second client, a line every tenth of
// a second, while a run lists the folder through the first: the growing
// mail is left for a later pass and named, the quiet one moves; once the
// producer is done, the next pass delivers the mail whole.
TEST_F(SharedVolume, AMailTheOtherClientStillWritesWaitsUntilItIsQuiet) {
  struct Case {
    const char* name;
    const char* destination;
  };
  const Case cases[] = {{"Rename", "G:\\OUT"}, {"Copy", "H:\\OUT"}};
  for (const Case& c : cases) {
    Fresh();
    Mail("in", 1, 5000, 1);
    const std::string growing = On(2, "in/" + MailName(2));
    std::string whole = "the start of a mail\n";
    tw_test::WriteFile(growing, whole);

    // A line every tenth of a second for as long as the first run lasts,
    // however late a loaded machine starts it.
    std::atomic<bool> run_over{false};
    std::thread producer([&] {
      std::ofstream out(growing, std::ios::app);
      for (int line = 0; !run_over; ++line) {
        const std::string text = "line " + std::to_string(line) + "\n";
        out << text << std::flush;
        whole += text;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const Outcome o = tree_.Run(Through(1, {"G:\\IN", c.destination}, "1"));
    run_over = true;
    producer.join();
    mails_.emplace(MailName(2), whole);
    EXPECT_EQ(o.exit_status, 0) << c.name << "\n" << o.out;
    EXPECT_NE(o.out.find("tarnwick: writers to G:\\IN cannot be seen (a FUSE or network file "
                         "system)"),
              std::string::npos)
        << c.name << "\n"
        << o.out;
    EXPECT_NE(o.out.find("tarnwick: left for a later pass, it was still changing: "
                         "G:\\IN\\" +
                         MailName(2)),
              std::string::npos)
        << c.name << "\n"
        << o.out;
    EXPECT_EQ(tree_.List(Rel(2, "out")), std::vector<std::string>{MailName(1)})
        << c.name << ": the growing mail was delivered";
    EXPECT_EQ(tw_test::ReadFile(growing), whole) << c.name;

    const Outcome next = tree_.Run(Through(1, {"G:\\IN", c.destination}, "1"));
    EXPECT_EQ(next.exit_status, 0) << c.name << "\n" << next.out;
    ExpectEveryMailOnce(c.name);
  }
}

}  // namespace
}  // namespace reliability
