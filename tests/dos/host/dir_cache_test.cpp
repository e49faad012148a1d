// The per-folder listing of DOS forms: read once, kept across the machine's
// own changes, and current after another process changes the folder: by its
// stamp where the folder is not watched, by the host's word where it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dos/host/dir_cache.h"
#include "dos/host/held_folder.h"
#include "dos/host/news_ring.h"
#include "support/temp_drives.h"

namespace {

using dos::host::DirCache;
using dos::host::HeldFolder;
using dos::host::NewsRing;
using tw_test::TempDrives;

// A folder held as the machine holds it.
struct Held : HeldFolder {
  explicit Held(const std::string& dir) {
    path = dir;
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0) ::fstat(fd, &st);
    dev = st.st_dev;
    ino = st.st_ino;
  }
  ~Held() {
    if (fd >= 0) ::close(fd);
  }
};

std::string N(const char* prefix, int i, const char* suffix) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d%s", prefix, i, suffix);
  return buf;
}

class DirCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = drives_.MakeDir("f");
    for (int i = 0; i < 100; ++i) tw_test::WriteFile(dir_ + N("/f", i, ".msg"), "");
    folder_ = std::make_unique<Held>(dir_);
    Age();
  }
  // Lets the folder's stamp age past the clock tick: its listing is then
  // not racy. (The change time cannot be set back, so this waits.)
  void Age() { ::usleep(30'000); }

  TempDrives drives_;
  std::string dir_;
  std::unique_ptr<Held> folder_;
  // Kept by stamps alone, as on a host that cannot watch folders.
  DirCache cache_{false};
};

TEST_F(DirCacheTest, LookupsReadTheFolderOnce) {
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(cache_.Lookup(*folder_, N("F", i, ".MSG"), nullptr), N("f", i, ".msg"));
  }
  EXPECT_EQ(cache_.Lookup(*folder_, "NONE.MSG", nullptr), "");
  EXPECT_EQ(cache_.reads(), 1u);
}

TEST_F(DirCacheTest, OwnChangesKeepTheListing) {
  EXPECT_EQ(cache_.Lookup(*folder_, "F1.MSG", nullptr), "f1.msg");
  for (int i = 0; i < 50; ++i) {
    std::string name = N("f", i, ".msg");
    std::string moved = N("G", i, ".MSG");
    ASSERT_EQ(::rename((dir_ + "/" + name).c_str(), (dir_ + "/" + moved).c_str()), 0);
    cache_.Removed(*folder_, name);
    cache_.Added(*folder_, moved);
    EXPECT_EQ(cache_.Lookup(*folder_, N("F", i, ".MSG"), nullptr), "");
    EXPECT_EQ(cache_.Lookup(*folder_, N("F", i + 50, ".MSG"), nullptr), N("f", i + 50, ".msg"));
  }
  EXPECT_EQ(cache_.reads(), 1u);
}

TEST_F(DirCacheTest, ChangesByAnotherProcessAreSeen) {
  EXPECT_EQ(cache_.Lookup(*folder_, "NEW.MSG", nullptr), "");
  tw_test::WriteFile(dir_ + "/new.msg", "");
  EXPECT_EQ(cache_.Lookup(*folder_, "NEW.MSG", nullptr), "new.msg");
  ::unlink((dir_ + "/f7.msg").c_str());
  EXPECT_EQ(cache_.Lookup(*folder_, "F7.MSG", nullptr), "");
  // A name gone behind a stamp put back: the hit is checked.
  Age();
  EXPECT_EQ(cache_.Lookup(*folder_, "F8.MSG", nullptr), "f8.msg");
  struct stat before;
  ASSERT_EQ(::stat(dir_.c_str(), &before), 0);
  ::unlink((dir_ + "/f8.msg").c_str());
  tw_test::SetMTime(dir_, {before.st_mtim.tv_sec, before.st_mtim.tv_nsec});
  EXPECT_EQ(cache_.Lookup(*folder_, "F8.MSG", nullptr), "");
}

TEST_F(DirCacheTest, AFreshFolderIsLookedAtAgainOnceOnAMiss) {
  tw_test::WriteFile(dir_ + "/touch", "");  // the stamp is now
  EXPECT_EQ(cache_.Lookup(*folder_, "NONE1", nullptr), "");
  EXPECT_EQ(cache_.reads(), 2u);
  EXPECT_EQ(cache_.Lookup(*folder_, "NONE2", nullptr), "");
  EXPECT_EQ(cache_.reads(), 2u);
}

// The watched folder's news comes through io_uring where the host gives
// it, and by a signal where it does not: both are held to the same.
class WatchedDirCacheTest : public DirCacheTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    NewsRing::Allow(GetParam());
    DirCacheTest::SetUp();
  }
  void TearDown() override { NewsRing::Allow(true); }
};

INSTANTIATE_TEST_SUITE_P(Told, WatchedDirCacheTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ByRing" : "BySignal";
                         });

// A watched folder: what another process changes is seen at the next lookup,
// a name gone as well as a name come, within the same clock tick as the read
// and without reading the folder again.
TEST_P(WatchedDirCacheTest, AWatchedFolderSeesEveryChangeWithoutAnotherRead) {
  DirCache watched;
  EXPECT_EQ(watched.Lookup(*folder_, "F1.MSG", nullptr), "f1.msg");
  ASSERT_TRUE(watched.Watched(*folder_)) << "no inotify on this host";
  EXPECT_EQ(watched.reads(), 1u);
  for (int i = 0; i < 20; ++i) {
    tw_test::WriteFile(dir_ + N("/new", i, ".msg"), "");
    EXPECT_EQ(watched.Lookup(*folder_, N("NEW", i, ".MSG"), nullptr), N("new", i, ".msg"));
    ASSERT_EQ(::unlink((dir_ + N("/f", i, ".msg")).c_str()), 0);
    EXPECT_EQ(watched.Lookup(*folder_, N("F", i, ".MSG"), nullptr), "");
    ASSERT_EQ(::rename((dir_ + N("/f", i + 50, ".msg")).c_str(),
                       (dir_ + N("/moved", i, ".msg")).c_str()),
              0);
    EXPECT_EQ(watched.Lookup(*folder_, N("F", i + 50, ".MSG"), nullptr), "");
    EXPECT_EQ(watched.Lookup(*folder_, N("MOVED", i, ".MSG"), nullptr), N("moved", i, ".msg"));
  }
  EXPECT_EQ(watched.reads(), 1u);
  // The listing as a whole follows too.
  const DirCache::Listing* listing = watched.Get(*folder_);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(listing->count("F0.MSG"), 0u);
  EXPECT_EQ(listing->count("NEW19.MSG"), 1u);
  EXPECT_EQ(listing->size(), 100u);  // 20 gone, 20 moved, 20 come
}

// The end of the watching leaves the run's descriptors to the run alone (a
// pipe it closes is at its end at once, as a lock it lets go is free) and
// leaves no child of the process behind.
TEST_P(WatchedDirCacheTest, EndingTheWatchHoldsNothingOfTheProcessBack) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC), 0);
  {
    DirCache watched;
    EXPECT_EQ(watched.Lookup(*folder_, "F1.MSG", nullptr), "f1.msg");
    ASSERT_TRUE(watched.Watched(*folder_)) << "no inotify on this host";
  }
  ::close(pipe_fds[1]);
  char byte;
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), 0) << "another process holds the pipe's writing end";
  ::close(pipe_fds[0]);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The host's news reaches a watched listing whoever makes the change (a
// process of its own, another thread) and whichever thread looks: a name
// come and a name gone are both seen at the very next lookup.
TEST_P(WatchedDirCacheTest, AWatchedFolderHearsOfEveryChangerAndLooker) {
  using Run = std::function<void(const std::function<void()>&)>;
  const Run here = [](const std::function<void()>& f) { f(); };
  const Run in_thread = [](const std::function<void()>& f) { std::thread(f).join(); };
  const Run in_process = [](const std::function<void()>& f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      f();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
  };
  struct Case {
    const char* what;
    Run change;
    Run look;
  };
  const Case cases[] = {
      {"another process changes, the owner looks", in_process, here},
      {"another thread changes, the owner looks", in_thread, here},
      {"the owner changes, another thread looks", here, in_thread},
      {"another process changes, another thread looks", in_process, in_thread},
  };
  DirCache watched;
  EXPECT_EQ(watched.Lookup(*folder_, "F1.MSG", nullptr), "f1.msg");
  ASSERT_TRUE(watched.Watched(*folder_)) << "no inotify on this host";
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string come = N("/come", i, ".msg");
    const std::string gone = N("/f", i, ".msg");
    std::string found_come, found_gone;
    c.look([&] { found_come = watched.Lookup(*folder_, N("COME", i, ".MSG"), nullptr); });
    EXPECT_EQ(found_come, "");
    c.change([&] {
      tw_test::WriteFile(dir_ + come, "");
      ::unlink((dir_ + gone).c_str());
    });
    c.look([&] {
      found_come = watched.Lookup(*folder_, N("COME", i, ".MSG"), nullptr);
      found_gone = watched.Lookup(*folder_, N("F", i, ".MSG"), nullptr);
    });
    EXPECT_EQ(found_come, come.substr(1));
    EXPECT_EQ(found_gone, "");
    ++i;
  }
  EXPECT_EQ(watched.reads(), 1u);
}

// The host tells a watched listing again of the machine's own changes,
// which are in it already; whatever else the host tells of in between, and
// in whatever order, the listing ends as the folder is.
TEST_P(WatchedDirCacheTest, AWatchedListingMatchesTheFolderAfterOwnAndOtherChanges) {
  DirCache watched;
  ASSERT_NE(watched.Get(*folder_), nullptr);
  ASSERT_TRUE(watched.Watched(*folder_)) << "no inotify on this host";
  const auto path = [&](const std::string& name) { return dir_ + "/" + name; };
  const auto own_rename = [&](const std::string& from, const std::string& to) {
    ASSERT_EQ(::rename(path(from).c_str(), path(to).c_str()), 0);
    watched.Removed(*folder_, from);
    watched.Added(*folder_, to);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<const char*> there;
    std::vector<const char*> not_there;
  };
  const Case cases[] = {
      {"an own rename alone", [&] { own_rename("f0.msg", "own0.msg"); }, {"OWN0.MSG"}, {"F0.MSG"}},
      {"another takes a name away, then an own rename puts a file there",
       [&] {
         ASSERT_EQ(::unlink(path("f10.msg").c_str()), 0);
         own_rename("f1.msg", "f10.msg");
       },
       {"F10.MSG"},
       {"F1.MSG"}},
      {"a change noted but not made, then another takes the name away",
       [&] {
         watched.Removed(*folder_, "f2.msg");
         watched.Added(*folder_, "f2.msg");
         ASSERT_EQ(::unlink(path("f2.msg").c_str()), 0);
       },
       {},
       {"F2.MSG"}},
      {"an own rename, then another makes a file",
       [&] {
         own_rename("f3.msg", "own3.msg");
         tw_test::WriteFile(path("new3.msg"), "");
       },
       {"OWN3.MSG", "NEW3.MSG"},
       {"F3.MSG"}},
      {"two own renames, the second back to the first name",
       [&] {
         own_rename("f4.msg", "own4.msg");
         own_rename("own4.msg", "f4.msg");
       },
       {"F4.MSG"},
       {"OWN4.MSG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const DirCache::Listing* listing = watched.Get(*folder_);
    ASSERT_NE(listing, nullptr);
    for (const char* form : c.there) EXPECT_EQ(listing->count(form), 1u) << form;
    for (const char* form : c.not_there) EXPECT_EQ(listing->count(form), 0u) << form;
  }
  EXPECT_EQ(watched.reads(), 1u);
}

TEST_F(DirCacheTest, AFolderThatCannotBeReadReportsErrno) {
  // A descriptor that is no folder stands for a folder gone bad.
  HeldFolder broken;
  broken.path = dir_ + "/f1.msg";
  broken.fd = ::open(broken.path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(broken.fd, 0);
  int err = 0;
  EXPECT_EQ(cache_.Lookup(broken, "X", &err), "");
  EXPECT_EQ(err, ENOTDIR);
  ::close(broken.fd);
}

}  // namespace
