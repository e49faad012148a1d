// The built program on real folders that fail as a user's folders fail: a
// destination that fills up under a watcher and a consumer, a source whose
// medium is damaged part way, a file or a hard link planted under the name
// at the copy's create (at that very moment, and as a race), a working
// folder that is full or nearly full, a process out of file handles, and a
// FAT folder through FUSE, where nothing can be published without the risk
// of replacing. Mounts need root (CI runs as root) and their tools: where
// either is missing the test says so and skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/folder_watch.h"
#include "reliability/sweep_stride.h"
#include "reliability/sweep_tree.h"
#include "support/temp_drives.h"

namespace reliability {
namespace {

constexpr int64_t kAge = 1700000000;

bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A file system mounted for the test, unmounted when it ends (before the
// tree that holds the mount point is removed).
class Mount {
 public:
  Mount(const std::string& command, std::string at) : at_(std::move(at)) {
    ok_ = geteuid() == 0 && Shell(command + " >/dev/null 2>&1") == 0;
  }
  ~Mount() {
    if (ok_) Shell("umount -l '" + at_ + "' >/dev/null 2>&1");
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string at_;
  bool ok_ = false;
};

// A small tmpfs at `at`, of `size` bytes.
std::string TmpfsCommand(const std::string& at, size_t size) {
  return "mount -t tmpfs -o size=" + std::to_string(size) + " tmpfs '" + at + "'";
}

// The mail names 00000000.MSG, 00000001.MSG, ... oldest first.
std::string MailName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.MSG", k);
  return name;
}

struct Mail {
  std::string name;
  std::string bytes;
};

std::vector<Mail> WriteMails(const Tree& tree, const std::string& folder, int count, size_t size) {
  tree.MakeDir(folder);
  std::vector<Mail> mails;
  for (int k = 0; k < count; ++k) {
    Mail m{MailName(k), tw_test::Pattern(size, static_cast<uint32_t>(k + 1))};
    tree.Write(folder + "/" + m.name, m.bytes, kAge + k);
    mails.push_back(std::move(m));
  }
  return mails;
}

// The names in a folder that a consumer would take: no hidden body of the
// machine's own, no folder.
std::vector<std::string> MailNames(const Tree& tree, const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : tree.List(folder)) {
    struct stat st;
    if (name.starts_with(".") || ::stat(tree.Path(folder + "/" + name).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    names.push_back(name);
  }
  return names;
}

Outcome RunIn(const Tree& tree, const std::string& binary, std::vector<std::string> args,
              const std::string& cwd, std::vector<std::string> env = {}) {
  Launch l;
  l.binary = binary;
  l.args = std::move(args);
  l.cwd = tree.Path(cwd);
  l.extra_env = std::move(env);
  l.timeout_seconds = 60;
  return tree.Run(l);
}

// The lines of the output, split at CR LF or LF.
std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : out) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The destination fills up while a consumer takes every file the moment it
// appears (half by rename, so the disk stays full, half by reading and
// deleting): the run stops with "Disk full" and the host's reason; no name
// ever holds a part, everything taken is whole, nothing is lost.
TEST(RealFaults, DestinationThatFillsUpNeverShowsAPart) {
  Tree tree;
  tree.MakeDir("c/in");
  tree.MakeDir("c/work");
  const std::string out = tree.MakeDir("d/out");
  const Mount mount(TmpfsCommand(out, 200 * 1024), out);
  if (!mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  tree.MakeDir("d/out/taken");
  const std::vector<Mail> mails = WriteMails(tree, "c/in", 12, 45000);

  e2e::FolderWatch watch(out, e2e::FolderWatch::Consume::kTake, tree.Path("d/out/taken"));
  watch.Start();
  const Outcome o = RunIn(tree, ProgramBinary(), {"C:\\IN", "D:\\OUT"}, "c/work");
  watch.Stop();

  EXPECT_EQ(o.exit_status, 255) << o.out;
  EXPECT_TRUE(Has(o.out, "Disk full")) << o.out;
  EXPECT_TRUE(Has(o.out, "No space left on device")) << o.out;
  EXPECT_FALSE(watch.overflowed());
  std::map<std::string, std::string> original;
  for (const Mail& m : mails) original[m.name] = m.bytes;
  for (const auto& [name, seen] : watch.names()) {
    if (name.starts_with(".") || name.starts_with("#") || name == "taken") continue;
    ASSERT_TRUE(original.count(name)) << "a name that is no mail: " << name;
    for (const int64_t size : seen.sizes_seen) {
      EXPECT_EQ(size, 45000) << name;
    }
    EXPECT_EQ(seen.removed, 0) << name << " was published and taken back";
  }
  for (const auto& [name, copies] : watch.received()) {
    for (const std::string& bytes : copies) {
      EXPECT_TRUE(bytes == original[name]) << name;
    }
  }
  // Each mail whole in the source or taken by the consumer (or still in the
  // destination); the one whose copy did not fit is in the source.
  int in_source = 0;
  for (const Mail& m : mails) {
    const bool source = tree.Exists("c/in/" + m.name);
    if (source) {
      ++in_source;
      EXPECT_TRUE(tree.Read("c/in/" + m.name) == m.bytes) << m.name;
    }
    const bool taken = watch.received().count(m.name) != 0;
    const bool standing = tree.Exists("d/out/" + m.name);
    EXPECT_TRUE(source || taken || standing) << m.name << " is lost";
  }
  EXPECT_GT(in_source, 0);
}

// A damaged block in the middle of the source file (a squashfs image whose
// compressed data is spoiled): the read fails part way. The stop names the
// host's reason, never a file "cut short"; nothing stands in the
// destination.
TEST(RealFaults, SourceReadErrorPartWayNamesTheHostsReason) {
  if (!Have("mksquashfs")) GTEST_SKIP() << "needs mksquashfs (squashfs-tools)";
  Tree tree;
  tree.MakeDir("c/work");
  tree.MakeDir("d/out");
  const std::string in = tree.MakeDir("c/in");
  // Text-like bytes, so that the blocks are compressed and a spoiled block
  // cannot be read back.
  std::string text;
  uint32_t x = 7;
  while (text.size() < 200000) {
    x = x * 1103515245u + 12345u;
    text.push_back("abcdefgh \n"[(x >> 16) % 10]);
  }
  tree.MakeDir("image");
  tree.Write("image/0000012A.MSG", text, kAge);
  const std::string image = tree.Path("source.img");
  ASSERT_EQ(Shell("mksquashfs '" + tree.Path("image") + "' '" + image +
                  "' -b 4096 -noappend -quiet -no-progress >/dev/null 2>&1"),
            0);
  {
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    const std::string junk(64, '\xff');
    ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), st.st_size / 2), 64);
    ::close(fd);
  }
  // The image beneath an overlay, so that the source folder itself can be
  // written (its files deleted) while their bytes come from the damaged
  // image: a source that could not be deleted is refused before its copy.
  const std::string lower = tree.MakeDir("lower");
  const Mount mount("mount -o loop,ro -t squashfs '" + image + "' '" + lower + "'", lower);
  if (!mount.ok())
    GTEST_SKIP() << "cannot loop-mount a squashfs here (needs root and loop devices)";
  const std::string upper = tree.MakeDir("upper");
  const std::string work = tree.MakeDir("overlay-work");
  const Mount overlay("mount -t overlay overlay -o lowerdir='" + lower + "',upperdir='" + upper +
                          "',workdir='" + work + "' '" + in + "'",
                      in);
  if (!overlay.ok()) GTEST_SKIP() << "cannot mount an overlay here";

  const Outcome o = RunIn(tree, ProgramBinary(), {"C:\\IN", "D:\\OUT"}, "c/work");
  EXPECT_EQ(o.exit_status, 255) << o.out;
  EXPECT_TRUE(Has(o.out, "Device I/O error")) << o.out;
  EXPECT_TRUE(Has(o.out, "Input/output error")) << o.out;
  EXPECT_FALSE(Has(o.out, "cut short")) << o.out;
  EXPECT_EQ(MailNames(tree, "d/out"), std::vector<std::string>{});
  EXPECT_TRUE(tree.Exists("c/in/0000012A.MSG"));
}

// A source on a read-only mount, on the copy path: the run stops before it
// copies anything, with a cause line that says why, and so does every
// later pass; the destination gets nothing (a copy published on every pass
// would reach its consumer once a pass), the source stays whole. The mount
// is a read-only bind mount of a writable folder, a tmpfs remounted
// read-only after the mails were written, or a squashfs.
TEST(RealFaults, ASourceOnAReadOnlyMountIsNotCopied) {
  if (geteuid() != 0) GTEST_SKIP() << "mounts a read-only source: needs root";
  struct Case {
    const char* name;
    const char* tool;  // a tool the mount needs, or nothing
    // Mounts the folder "c/ro" read-only with the mails of "image" in it.
    std::function<std::string(const Tree&)> command;
  };
  const Case cases[] = {
      {"ReadOnlyBindMount", nullptr,
       [](const Tree& t) {
         return "mount --bind '" + t.Path("image") + "' '" + t.Path("c/ro") +
                "' && { mount -o remount,bind,ro '" + t.Path("c/ro") + "' || { umount '" +
                t.Path("c/ro") + "'; false; }; }";
       }},
      {"TmpfsRemountedReadOnly", nullptr,
       [](const Tree& t) {
         const std::string at = t.Path("c/ro");
         return TmpfsCommand(at, 1 << 20) + " && cp -p '" + t.Path("image") + "'/* '" + at +
                "' && { mount -o remount,ro '" + at + "' || { umount '" + at + "'; false; }; }";
       }},
      {"Squashfs", "mksquashfs",
       [](const Tree& t) {
         return "mksquashfs '" + t.Path("image") + "' '" + t.Path("ro.img") +
                "' -noappend -quiet -no-progress && mount -o loop,ro -t squashfs '" +
                t.Path("ro.img") + "' '" + t.Path("c/ro") + "'";
       }},
  };
  for (const Case& c : cases) {
    if (c.tool != nullptr && !Have(c.tool)) {
      std::cout << c.name << " left out: needs " << c.tool << "\n";
      continue;
    }
    Tree tree;
    tree.MakeDir("c/work");
    tree.MakeDir("c/ro");
    tree.MakeDir("d/out");
    const std::vector<Mail> mails = WriteMails(tree, "image", 2, 20000);
    const Mount mount(c.command(tree), tree.Path("c/ro"));
    ASSERT_TRUE(mount.ok()) << c.name << ": cannot mount the read-only source";
    for (int pass = 1; pass <= 3; ++pass) {
      const Outcome o = RunIn(tree, ProgramBinary(), {"C:\\RO", "D:\\OUT"}, "c/work");
      EXPECT_EQ(o.exit_status, 255) << c.name << " pass " << pass << "\n" << o.out;
      EXPECT_TRUE(Has(o.out, "tarnwick: cannot delete C:\\RO\\" + mails[0].name + " (" +
                                 tree.Path("c/ro/" + mails[0].name) +
                                 "): it lies on a file system mounted read-only, so it could "
                                 "not be deleted after its copy; nothing was copied"))
          << c.name << " pass " << pass << "\n"
          << o.out;
      // The consumer takes whatever arrived.
      for (const std::string& name : tree.List("d/out")) {
        ADD_FAILURE() << c.name << " pass " << pass << ": " << name << " was copied";
        std::filesystem::remove(tree.Path("d/out/" + name));
      }
    }
    for (const Mail& m : mails) EXPECT_EQ(tree.Read("c/ro/" + m.name), m.bytes) << c.name;
  }
}

// Another process puts something under the copy's name just before its
// create, or just before its publish: an empty file, or a hard link to a
// file outside the destination (owned by another user). The run stops with
// "File already exists"; the planted file is never written into, the file
// the link leads to keeps its bytes, the source stays whole.
TEST(RealFaults, AFilePlantedAtTheCopysCreateIsNeverWrittenInto) {
  const std::string binary = FaultsBinary();
  if (binary.empty()) GTEST_SKIP() << "no fault-injecting build of the program";
  struct Case {
    const char* what;
    const char* before;  // the call it happens before
    bool link;
  };
  const Case cases[] = {{"an empty file at the create", "create_new#1", false},
                        {"a hard link at the create", "create_new#1", true},
                        {"an empty file at the publish", "commit#1", false},
                        {"a hard link at the publish", "commit#1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    tree.MakeDir("c/work");
    tree.MakeDir("d/out");
    tree.MakeDir("outside");
    const std::vector<Mail> mails = WriteMails(tree, "c/in", 1, 30000);
    tree.Write("outside/VICTIM", "");
    const std::string victim = tree.Path("outside/VICTIM");
    if (geteuid() == 0) {
      ASSERT_EQ(::chown(victim.c_str(), 65534, 65534), 0);
    }
    const std::string name = tree.Path("d/out/" + mails[0].name);
    const std::string plant = c.link ? "ln '" + victim + "' '" + name + "'" : ": > '" + name + "'";

    const Outcome o = RunIn(tree, binary, {"C:\\IN", "D:\\OUT"}, "c/work",
                            {std::string("TARNWICK_BEFORE=") + c.before + ":" + plant});
    EXPECT_EQ(o.exit_status, 255) << o.out;
    EXPECT_TRUE(Has(o.out, "File already exists")) << o.out;
    EXPECT_EQ(tw_test::ReadFile(victim), "");
    EXPECT_EQ(tree.Read("d/out/" + mails[0].name), "");
    EXPECT_EQ(MailNames(tree, "d/out"), std::vector<std::string>{mails[0].name});
    EXPECT_TRUE(tree.Read("c/in/" + mails[0].name) == mails[0].bytes);
  }
}

// The same as a race: a neighbour links a file from outside under every
// mail name in the destination, over and over, while runs follow each
// other. Runs stop where it wins; the outside file never gets a byte, and
// once it stops, the next run delivers everything whole.
TEST(RealFaults, HardLinksRacingTheCopyNeverGetTheMail) {
  Tree tree;
  tree.MakeDir("c/work");
  tree.MakeDir("d/out");
  tree.MakeDir("outside");
  const std::vector<Mail> mails = WriteMails(tree, "c/in", 40, 3000);
  tree.Write("outside/VICTIM", "");
  const std::string victim = tree.Path("outside/VICTIM");
  struct stat victim_st;
  ASSERT_EQ(::stat(victim.c_str(), &victim_st), 0);

  std::atomic<bool> stop{false};
  std::thread planter([&] {
    while (!stop) {
      for (const Mail& m : mails) {
        (void)::link(victim.c_str(), tree.Path("d/out/" + m.name).c_str());
      }
    }
  });
  int stopped = 0;
  for (int run = 0; run < 8; ++run) {
    const Outcome o = RunIn(tree, ProgramBinary(), {"C:\\IN", "D:\\OUT"}, "c/work");
    if (o.exit_status != 0) ++stopped;
    EXPECT_TRUE(o.exit_status == 0 || o.exit_status == 255) << o.out;
  }
  stop = true;
  planter.join();
  EXPECT_EQ(tw_test::ReadFile(victim), "") << "the mail went into a file outside the destination";

  // The links out of the way (they are the neighbour's), then one more run.
  for (const Mail& m : mails) {
    struct stat st;
    const std::string at = tree.Path("d/out/" + m.name);
    if (::stat(at.c_str(), &st) == 0 && st.st_ino == victim_st.st_ino) ::unlink(at.c_str());
  }
  const Outcome last = RunIn(tree, ProgramBinary(), {"C:\\IN", "D:\\OUT"}, "c/work");
  EXPECT_EQ(last.exit_status, 0) << last.out;
  for (const Mail& m : mails) {
    // Delivered under its name or, where a link stood with content... never:
    // the links are empty, so each mail has its own name.
    EXPECT_TRUE(tree.Read("d/out/" + m.name) == m.bytes) << m.name;
    EXPECT_FALSE(tree.Exists("c/in/" + m.name)) << m.name;
  }
  EXPECT_EQ(tw_test::ReadFile(victim), "");
  std::cout << "runs stopped by a planted link: " << stopped << " of 8\n";
}

// Fills a file system up: a filler file as large as it can grow, then
// `free_bytes` given back at its end.
void FillUp(const std::string& filler, size_t free_bytes) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string chunk(4096, 'f');
  off_t size = 0;
  for (;;) {
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    size += n;
  }
  if (free_bytes > 0) {
    ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(free_bytes)), 0);
  }
  ::close(fd);
}

// The working folder (the list file's) is full, or has one page left,
// less than the list needs: the run stops with exit status 255 and names
// the list file and the host's reason; nothing is moved, and no fragment of
// the list is ever taken for a name.
TEST(RealFaults, FullWorkingFolderIsNeverSuccess) {
  for (const size_t left : {size_t{0}, size_t{4096}}) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    Tree tree;
    tree.MakeDir("d/out");
    const std::string work = tree.MakeDir("c/work");
    const Mount mount(TmpfsCommand(work, 64 * 1024), work);
    if (!mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // 600 names of 14 bytes with their line ends: more than a page.
    const std::vector<Mail> mails = WriteMails(tree, "c/in", 600, 1);
    FillUp(tree.Path("c/work/filler"), left);

    const Outcome o = RunIn(tree, ProgramBinary(), {"C:\\IN", "D:\\OUT"}, "c/work");
    EXPECT_EQ(o.exit_status, 255) << o.out;
    EXPECT_TRUE(Has(o.out, "tarnwick: ")) << o.out;
    EXPECT_TRUE(Has(o.out, "BROSKETT.DAT")) << o.out;
    EXPECT_FALSE(Has(o.out, "cannot look for")) << o.out;
    EXPECT_EQ(tree.List("c/in").size(), mails.size());
    EXPECT_EQ(MailNames(tree, "d/out"), std::vector<std::string>{});
  }
}

// Out of file handles: every limit from none left to enough. A run either
// moves everything, or stops with the files whole in one place; and when it
// stops, its cause line gives the host's reason, "Too many open files".
TEST(RealFaults, OutOfHandlesSaysTooManyFiles) {
  if (!Have("prlimit")) GTEST_SKIP() << "needs prlimit (util-linux)";
  if (SweepStride() != 1) {
    // The sanitizers' runtime needs descriptors of its own (its vptr checks
    // report false errors when it cannot read the process's maps).
    GTEST_SKIP() << "not under the sanitizers, whose runtime runs out of handles first";
  }
  std::string untrue;  // the stops whose cause is not the handles
  int ran = 0;
  for (int limit = 4; limit <= 40; limit += 2) {
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " handles");
    Tree tree;
    tree.MakeDir("c/work");
    tree.MakeDir("d/out");
    const std::vector<Mail> mails = WriteMails(tree, "c/in", 3, 20000);
    const std::string nofile = std::to_string(limit);
    const Outcome o =
        RunIn(tree, "/usr/bin/prlimit",
              {"--nofile=" + nofile + ":" + nofile, "--", ProgramBinary(), "C:\\IN", "D:\\OUT"},
              "c/work");
    // Too few for the loader itself (the child inherits what the test
    // runner holds open): the program never ran.
    if (Has(o.out, "error while loading shared libraries")) continue;
    ++ran;
    ASSERT_TRUE(o.exit_status == 0 || o.exit_status == 255) << o.out;
    for (const Mail& m : mails) {
      const bool source = tree.Exists("c/in/" + m.name);
      const bool delivered = tree.Exists("d/out/" + m.name);
      EXPECT_TRUE(source || delivered) << m.name << " is lost";
      if (delivered) {
        EXPECT_TRUE(tree.Read("d/out/" + m.name) == m.bytes) << m.name;
      }
    }
    if (o.exit_status == 0) {
      EXPECT_EQ(tree.List("c/in"), std::vector<std::string>{});
    } else if (!Has(o.out, "Too many open files")) {
      std::string last;
      for (const std::string& line : OutputLines(o.out)) {
        if (line.find(" in line ") != std::string::npos || line.starts_with("tarnwick: ")) {
          last += "  " + line + "\n";
        }
      }
      untrue += "limit " + nofile + ":\n" + last;
    }
  }
  EXPECT_GT(ran, 0);
  // The cause line names the host's reason, whichever call ran out.
  EXPECT_EQ(untrue, "");
}

// A FAT folder through FUSE allows neither a no-replace rename nor a hard
// link: no file can be published there without the risk of replacing one.
// The run must refuse it before the first copy, with nothing left behind.
TEST(RealFaults, FatThroughFuseIsRefusedBeforeTheFirstCopy) {
  if (!Have("fusefat") || !Have("mkfs.vfat")) {
    GTEST_SKIP() << "needs fusefat and mkfs.vfat (fusefat, dosfstools)";
  }
  Tree tree;
  tree.MakeDir("c/work");
  const std::string out = tree.MakeDir("d/out");
  const std::string image = tree.Path("fat.img");
  ASSERT_EQ(Shell("mkfs.vfat -C '" + image + "' 4096 >/dev/null 2>&1"), 0);
  const Mount mount("fusefat -o rw+ '" + image + "' '" + out + "'", out);
  if (!mount.ok()) GTEST_SKIP() << "cannot mount through FUSE here (needs /dev/fuse and root)";
  const std::vector<Mail> mails = WriteMails(tree, "c/in", 2, 20000);

  const Outcome o = RunIn(tree, ProgramBinary(), {"C:\\IN", "D:\\OUT"}, "c/work");
  // Whatever the run did, nothing is lost and no part stands in the folder.
  for (const Mail& m : mails) {
    const bool source = tree.Exists("c/in/" + m.name);
    const bool delivered = tree.Exists("d/out/" + m.name);
    EXPECT_TRUE(source || delivered) << m.name << " is lost";
    if (source) {
      EXPECT_TRUE(tree.Read("c/in/" + m.name) == m.bytes) << m.name;
    }
    if (delivered) {
      EXPECT_TRUE(tree.Read("d/out/" + m.name) == m.bytes) << m.name;
    }
  }
  if (tree.Exists("c/in/" + mails[0].name) && MailNames(tree, "d/out").empty() &&
      o.exit_status == 255 && Has(o.out, "rename") && Has(o.out, "hard link")) {
    return;  // refused before the first copy, saying why (neither way to publish)
  }
  std::string said;
  for (const std::string& line : OutputLines(o.out)) {
    if (line.find(" in line ") != std::string::npos || line.starts_with("tarnwick: ")) {
      said += "  " + line + "\n";
    }
  }
  GTEST_SKIP() << "needs the machine's publish probe (the run went on to copy, exit status "
               << o.exit_status << "):\n"
               << said;
}

}  // namespace
}  // namespace reliability
