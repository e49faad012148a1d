// The host machine's file services on temporary drives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_time.h"
#include "dos/hidden_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_machine.h"
#include "dos/pending_record.h"
#include "host_fixture.h"
#include "support/host_faults.h"
#include "support/wait.h"

namespace {

using dos::Handle;
using dos::Status;
using tw_host_test::MakeHostDos;
using tw_test::TempDrives;

// Drives the machine's file calls with DOS paths and checks the effect on the host folders behind
// C: and D:, or sets up host files and checks what the calls report. The machine's working
// directory is the root of C:. Tests that need another working directory or another mapping build
// a machine of their own.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = drives_.Map('C', "c");
    d_ = drives_.Map('D', "d");
    dos_ = MakeHostDos(drives_, c_);
  }
  // Takes the whole file in one read, so it serves for contents up to 4096 bytes. A failed open
  // returns "<missing>", which makes the caller's comparison fail too and keeps the read away from
  // a handle that was never opened.
  std::string Read(const std::string& path) {
    Handle h = 0;
    Status s = dos_->open(path, dos::kRead, h);
    EXPECT_TRUE(s.ok()) << path << " code " << s.code;
    if (!s.ok()) return "<missing>";
    std::string out(4096, '\0');
    size_t done = 0;
    EXPECT_TRUE(dos_->read(h, out.data(), out.size(), done).ok());
    out.resize(done);
    dos_->close(h);
    return out;
  }
  // A failed open is recorded but does not stop the test, because the ASSERT macros cannot be used
  // in a function that returns a value.
  Handle Open(const std::string& path, uint8_t access) {
    Handle h = 0;
    EXPECT_TRUE(dos_->open(path, access, h).ok()) << path;
    return h;
  }

  TempDrives drives_;
  std::string c_, d_;
  std::unique_ptr<dos::host::HostDos> dos_;
};

TEST_F(HostFiles, TwoHostNamesOfOneFormExactMatchFirstElseFirstInByteOrder) {
  // Needs a host file system that tells letter case apart; elsewhere the second write would go
  // into the first file.
  tw_test::WriteFile(c_ + "/abc.txt", "small");
  tw_test::WriteFile(c_ + "/Abc.txt", "mixed");
  EXPECT_EQ(Read("C:\\ABC.TXT"), "mixed");  // "Abc.txt" < "abc.txt"
  tw_test::WriteFile(c_ + "/ABC.TXT", "exact");
  EXPECT_EQ(Read("C:\\ABC.TXT"), "exact");
}

TEST_F(HostFiles, ListingFollowsChangesByAnotherProcess) {
  Handle h = 0;
  // The failed open comes first on purpose: if the machine kept the folder listing it read here
  // without noticing changes, the next open would miss the new file.
  EXPECT_EQ(dos_->open("C:\\LATE.TXT", dos::kRead, h).code, dos::kFileNotFound);
  tw_test::WriteFile(c_ + "/late.txt", "came later");
  EXPECT_EQ(Read("C:\\LATE.TXT"), "came later");
  ::unlink((c_ + "/late.txt").c_str());
  // The DOS name stays the same while the host name changes from late.txt to Late.txt, so a
  // remembered host name would no longer open.
  tw_test::WriteFile(c_ + "/Late.txt", "other");
  EXPECT_EQ(Read("C:\\LATE.TXT"), "other");
}

TEST_F(HostFiles, CurrentDriveAndDirectory) {
  drives_.MakeDir("c/spool/in");
  drives_.MakeDir("c/two.dots.dir");
  drives_.MakeDir("elsewhere");
  struct Case {
    std::string cwd;
    bool ok;
    uint8_t drive;
    std::string dir;
  };
  // Drives count from 0 here, so C: is 2 and D: is 3. In the failing rows the drive and folder are
  // not compared; only the error code is.
  const Case cases[] = {
      {c_, true, 2, ""},
      {c_ + "/spool/in", true, 2, "SPOOL\\IN"},
      {d_, true, 3, ""},
      {drives_.root() + "/elsewhere", false, 0, ""},
      {c_ + "/two.dots.dir", false, 2, ""},  // no DOS form
  };
  for (const Case& c : cases) {
    auto dos = MakeHostDos(drives_, c.cwd);
    // The junk shows whether the call really sets the string, since an empty result is the right
    // answer at a drive's root.
    std::string dir = "junk";
    Status s = dos->current_directory(0, dir);
    EXPECT_EQ(s.ok(), c.ok) << c.cwd;
    if (c.ok) {
      EXPECT_EQ(dos->current_drive(), c.drive) << c.cwd;
      EXPECT_EQ(dir, c.dir) << c.cwd;
    } else {
      EXPECT_EQ(s.code, dos::kInvalidDrive) << c.cwd;
    }
  }
  // Another drive's current directory is its root; an unmapped one fails.
  auto dos = MakeHostDos(drives_, c_ + "/spool/in");
  std::string dir = "junk";
  // Unlike current_drive, this call counts drives from 1 and keeps 0 for the current one: 4 is D:
  // and 17 is Q:.
  EXPECT_TRUE(dos->current_directory(4, dir).ok());
  EXPECT_EQ(dir, "");
  EXPECT_EQ(dos->current_directory(17, dir).code, dos::kInvalidDrive);
  // Relative names resolve against the working directory.
  tw_test::WriteFile(c_ + "/spool/in/rel.txt", "rel");
  Handle h = 0;
  ASSERT_TRUE(dos->open("REL.TXT", dos::kRead, h).ok());
  dos->close(h);
}

TEST_F(HostFiles, CurrentDirectoryThroughALink) {
  drives_.MakeDir("c/real");
  // The link lies outside the mapped folders and points into C:. The answer REAL requires the
  // working directory to be followed to its real place before a drive is sought for it.
  ASSERT_EQ(::symlink((c_ + "/real").c_str(), (drives_.root() + "/link").c_str()), 0);
  auto dos = MakeHostDos(drives_, drives_.root() + "/link");
  std::string dir;
  ASSERT_TRUE(dos->current_directory(0, dir).ok());
  EXPECT_EQ(dir, "REAL");
}

TEST_F(HostFiles, FreeSpaceTellsMappedFromMissingDrives) {
  // A sectors-per-cluster value of 0xFFFF is how DOS reports an invalid drive. Drive 0 is the
  // current one, as in current_directory.
  EXPECT_NE(dos_->free_space(0).sectors_per_cluster, 0xFFFF);
  EXPECT_NE(dos_->free_space(4).sectors_per_cluster, 0xFFFF);   // D:
  EXPECT_EQ(dos_->free_space(17).sectors_per_cluster, 0xFFFF);  // Q: unmapped
}

TEST_F(HostFiles, FindFirstAndNextInNameOrder) {
  drives_.MakeDir("c/in/sub.dir");
  // The files are made out of name order, so the sorted result is the search's doing. With
  // attribute 0 the folder sub.dir stays out, as do the link, the dot name and x.y.z, which has
  // two dots.
  for (const char* n : {"b.txt", "A.TXT", "c.msg", "ab.txt", ".hidden", "x.y.z"})
    tw_test::WriteFile(c_ + "/in/" + n, n);
  ASSERT_EQ(::symlink("b.txt", (c_ + "/in/link.txt").c_str()), 0);
  std::vector<std::string> names;
  dos::FindArea area;
  Status s = dos_->find_first("C:\\IN\\*.*", 0, area);
  while (s.ok()) {
    names.push_back(area.name);
    s = dos_->find_next(area);
  }
  // A search that runs out ends with kNoMoreFiles, while one that finds nothing at the start gives
  // kFileNotFound.
  EXPECT_EQ(s.code, dos::kNoMoreFiles);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "AB.TXT", "B.TXT", "C.MSG"}));
  ASSERT_TRUE(dos_->find_first("C:\\IN\\A?.TXT", 0, area).ok());
  EXPECT_EQ(area.name, "A.TXT");
  // Each file holds its own name, so A.TXT is 5 bytes long.
  EXPECT_EQ(area.size, 5u);
  ASSERT_TRUE(dos_->find_next(area).ok());
  EXPECT_EQ(area.name, "AB.TXT");
  EXPECT_EQ(dos_->find_first("C:\\IN\\Z*", 0, area).code, dos::kFileNotFound);
  EXPECT_EQ(dos_->find_first("C:\\NODIR\\*.*", 0, area).code, dos::kPathNotFound);
}

TEST_F(HostFiles, DeviceInformation) {
  tw_test::WriteFile(d_ + "/F.TXT", "x");
  Handle h = 0;
  ASSERT_TRUE(dos_->open("D:\\F.TXT", dos::kRead, h).ok());
  uint16_t info = 0;
  ASSERT_TRUE(dos_->device_info(h, info).ok());
  // Bit 7 marks a device, so it is clear for a file, whose low six bits give the drive counted
  // from 0.
  EXPECT_EQ(info & 0x80, 0);
  EXPECT_EQ(info & 0x3F, 3);  // D:
  dos_->close(h);
  struct Dev : dos::CharDevice {
    std::string got;
    size_t write(const char* b, size_t n) override {
      got.append(b, n);
      return n;
    }
  } console, printer;
  size_t none = 0;
  // Without an attached printer the standard printer handle is not open.
  EXPECT_EQ(dos_->write(dos::kStdPrn, "p", 1, none).code, dos::kInvalidHandle);
  dos_->AttachConsole(&console);
  dos_->AttachPrinter(&printer);
  ASSERT_TRUE(dos_->device_info(dos::kStdOut, info).ok());
  // 0x80 for a device plus 0x02 for the console's output.
  EXPECT_EQ(info, 0x82);
  size_t done = 0;
  ASSERT_TRUE(dos_->write(dos::kStdOut, "hi", 2, done).ok());
  ASSERT_TRUE(dos_->write(dos::kStdPrn, "pr", 2, done).ok());
  EXPECT_EQ(console.got, "hi");
  EXPECT_EQ(printer.got, "pr");
}

// Standard handles redirected in a child: a pipe and /dev/null.
TEST(HostDevices, PipeAndNullAreDevicesButNotTheConsole) {
  TempDrives drives;
  std::string c = drives.Map('C', "c");
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // The child can redirect handles 0 and 1 without touching those of the test program. A failed
  // EXPECT there would not reach the parent, so the result travels in the exit code.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(p[0], 0);
    int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    // Built after both redirections, so that the machine finds the pipe and /dev/null on its
    // standard handles.
    auto dos = MakeHostDos(drives, c);
    uint16_t in = 0, out = 0;
    // The pipe must give 0x80, a device and nothing more, and /dev/null 0x84, a device with the
    // NUL bit. Neither may carry the console bits 0x01 and 0x02.
    bool ok = dos->device_info(dos::kStdIn, in).ok() && dos->device_info(dos::kStdOut, out).ok();
    ::_exit(ok && in == 0x80 && out == 0x84 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(p[0]);
  ::close(p[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file-size limit: the write comes back short, the process lives on, and
// what was written is published at the close.
TEST(HostDevices, FileSizeLimitGivesAShortWrite) {
  TempDrives drives;
  std::string c = drives.Map('C', "c");
  pid_t pid = ::fork();
  if (pid == 0) {
    dos::host::SetUpProcess();
    auto dos = MakeHostDos(drives, c);
    // The limit is set in the child only, because a process without privileges cannot raise a
    // lowered hard limit again.
    struct rlimit lim {
      100, 100
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    Handle h = 0;
    if (!dos->create("C:\\BIG.BIN", 0, h).ok()) ::_exit(2);
    std::string block(300, 'x');
    size_t done = 0;
    Status s = dos->write(h, block.data(), block.size(), done);
    // Starts at 1 so that the 0 checked below must have come from the call. Of the first 300 bytes
    // 100 fit, and the second write fits none, yet both calls succeed, since DOS reports a full
    // disk through the count.
    size_t again = 1;
    Status s2 = dos->write(h, block.data(), block.size(), again);
    // The file is born invisible and published at its close: _exit ends
    // the process without the machine's own end.
    const bool closed = dos->close(h).ok();
    ::_exit(s.ok() && done == 100 && s2.ok() && again == 0 && closed ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Writing past the limit raises SIGXFSZ, which by default kills the process. This check tells
  // such a death from a wrong result.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tw_test::ReadFile(c + "/BIG.BIN").size(), 100u);
}

TEST_F(HostFiles, CommitAndAccessCodes) {
  Handle h = 0;
  ASSERT_TRUE(dos_->create("D:\\C.TXT", 0, h).ok());
  size_t done = 0;
  dos_->write(h, "abc", 3, done);
  EXPECT_TRUE(dos_->commit(h).ok());
  dos_->close(h);
  // The valid access codes are 0, 1 and 2 for read, write and both, so 3 is the first one out of
  // range.
  EXPECT_EQ(dos_->open("D:\\C.TXT", 3, h).code, dos::kInvalidAccessCode);
  h = Open("D:\\C.TXT", dos::kWrite);
  char buf[4];
  // Access is checked in both directions: a handle opened for writing cannot read.
  EXPECT_EQ(dos_->read(h, buf, 4, done).code, dos::kAccessDenied);
  dos_->close(h);
  drives_.MakeDir("d/sub");
  // A folder exists under this name but is not a file, so both open and delete answer with access
  // denied rather than file not found.
  EXPECT_EQ(dos_->open("D:\\SUB", dos::kRead, h).code, dos::kAccessDenied);
  EXPECT_EQ(dos_->remove("D:\\SUB").code, dos::kAccessDenied);
  EXPECT_EQ(dos_->remove("D:\\NONE").code, dos::kFileNotFound);
  // A fifo under a file's name is refused, not waited on.
  ASSERT_EQ(::mkfifo((d_ + "/PIPE.MSG").c_str(), 0600), 0);
  EXPECT_EQ(dos_->open("D:\\PIPE.MSG", dos::kRead, h).code, dos::kAccessDenied);
  EXPECT_EQ(dos_->create("D:\\PIPE.MSG", 0, h).code, dos::kAccessDenied);
}

}  // namespace

namespace {

// The names of a host folder, hidden ones too.
std::vector<std::string> HostNames(const std::string& folder) { return tw_test::List(folder); }

TEST_F(HostFiles, AnEmptyFileInTheWayGoesAloneAndLeavesNothingBehind) {
  tw_test::WriteFile(d_ + "/EMPTY.MSG", "");
  tw_test::WriteFile(d_ + "/outside", "");
  ASSERT_EQ(::link((d_ + "/outside").c_str(), (d_ + "/LINKED.MSG").c_str()), 0);
  ASSERT_TRUE(dos_->remove("D:\\EMPTY.MSG").ok());
  // A second name of a file keeps it: only the name removed goes.
  ASSERT_TRUE(dos_->remove("D:\\LINKED.MSG").ok());
  EXPECT_EQ(HostNames(d_), std::vector<std::string>{"outside"});
}

TEST_F(HostFiles, ACommitWhoseFlushFailsPublishesNothing) {
  Handle h = 0;
  ASSERT_TRUE(dos_->create("D:\\FLUSHED.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(dos_->write(h, "a mail", 6, done).ok());
  ::setenv("TARNWICK_HOST_FAULTS", "flush#1=EIO", 1);
  std::string error;
  ASSERT_TRUE(tw_test::InstallHostFaults(error)) << error;
  const Status committed = dos_->commit(h);
  tw_test::RemoveHostFaults();
  ::unsetenv("TARNWICK_HOST_FAULTS");
  EXPECT_FALSE(committed.ok());
  EXPECT_EQ(dos_->last_failure().reason, std::strerror(EIO));
  dos_->discard(h);
  EXPECT_EQ(HostNames(d_), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST_F(HostFiles, AFileThatCouldNotBeDeletedIsToldBeforeItsCopy) {
  tw_test::WriteFile(c_ + "/FREE.MSG", "mail");
  tw_test::WriteFile(c_ + "/RO.MSG", "mail");
  ASSERT_EQ(::chmod((c_ + "/RO.MSG").c_str(), 0444), 0);
  EXPECT_TRUE(dos_->deletable("C:\\FREE.MSG").ok());
  EXPECT_EQ(dos_->deletable("C:\\NONE.MSG").code, dos::kFileNotFound);
  EXPECT_EQ(dos_->deletable("C:\\RO.MSG").code, dos::kAccessDenied);
  EXPECT_EQ(dos_->last_failure().reason,
            "the file is read-only, so it could not be deleted after its copy; nothing was copied");
  // A folder this user may not change: only another user than root is held
  // back by its bits.
  if (::geteuid() != 0) {
    ASSERT_EQ(::mkdir((c_ + "/SHUT").c_str(), 0755), 0);
    tw_test::WriteFile(c_ + "/SHUT/IN.MSG", "mail");
    ASSERT_EQ(::chmod((c_ + "/SHUT").c_str(), 0555), 0);
    EXPECT_EQ(dos_->deletable("C:\\SHUT\\IN.MSG").code, dos::kAccessDenied);
    EXPECT_EQ(dos_->last_failure().reason,
              "this user may not change its folder, so it could not be deleted after its copy; "
              "nothing was copied");
    ::chmod((c_ + "/SHUT").c_str(), 0755);
  }
}

// The immutable flag is the inode's: asked through the handle the machine
// holds open on the file, or through the name when none is open, a deletable
// file stays deletable and an immutable one is told before its copy.
TEST_F(HostFiles, AnImmutableFileIsToldOpenOrNot) {
  tw_test::WriteFile(c_ + "/FIXED.MSG", "mail");
  tw_test::WriteFile(c_ + "/FREE.MSG", "mail");
  const std::string fixed = c_ + "/FIXED.MSG";
  const int fd = ::open(fixed.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  ::close(fd);
  if (!set)
    GTEST_SKIP() << "the test folder's file system or this user cannot set the immutable flag";
  const std::string told =
      "the file is immutable or append-only, so it could not be deleted after its copy; nothing "
      "was copied";
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "not open");
    Handle h = 0;
    Handle free = 0;
    if (open) {
      ASSERT_TRUE(dos_->open("C:\\FIXED.MSG", dos::kRead, h).ok());
      ASSERT_TRUE(dos_->open("C:\\FREE.MSG", dos::kRead, free).ok());
    }
    EXPECT_EQ(dos_->deletable("C:\\FIXED.MSG").code, dos::kAccessDenied);
    EXPECT_EQ(dos_->last_failure().reason, told);
    EXPECT_TRUE(dos_->deletable("C:\\FREE.MSG").ok());
    if (open) {
      dos_->close(h);
      dos_->close(free);
    }
  }
  const int undo = ::open(fixed.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(undo, 0);
  flags &= ~FS_IMMUTABLE_FL;
  EXPECT_EQ(::ioctl(undo, FS_IOC_SETFLAGS, &flags), 0);
  ::close(undo);
}

}  // namespace

namespace {

std::vector<std::string> PendingIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : tw_test::List(folder)) {
    if (name.starts_with(".tarnwick-pending-")) names.push_back(name);
  }
  return names;
}

// Copies C:\NAME to D:\NAME with a record, as the block copy does.
// With `ask_length`, the copy's length is asked before its commit, as the
// block copy asks it.
void CopyWithRecord(dos::Dos& dos, Handle& source, const std::string& name = "SRC.MSG",
                    bool ask_length = false) {
  ASSERT_TRUE(dos.open("C:\\" + name, dos::kRead, source).ok());
  Handle copy = 0;
  ASSERT_TRUE(dos.create_new("D:\\" + name, 0, copy).ok());
  char bytes[64];
  size_t done = 0;
  ASSERT_TRUE(dos.read(source, bytes, sizeof bytes, done).ok());
  size_t written = 0;
  ASSERT_TRUE(dos.write(copy, bytes, done, written).ok());
  if (ask_length) {
    uint32_t end = 0;
    ASSERT_TRUE(dos.seek(copy, 0, dos::kFromEnd, end).ok());
    ASSERT_EQ(end, done);
  }
  ASSERT_TRUE(dos.commit_copy(copy, source).ok());
  ASSERT_TRUE(dos.close(copy).ok());
  ASSERT_TRUE(dos.close(source).ok());
}

// The record names the copy's inode, whether a look at the copy told it
// before the commit or not.
TEST_F(HostFiles, ACopysRecordNamesThePublishedCopy) {
  for (const bool ask_length : {false, true}) {
    SCOPED_TRACE(ask_length ? "length asked" : "length not asked");
    const std::string name = ask_length ? "ASKED.MSG" : "PLAIN.MSG";
    tw_test::WriteFile(c_ + "/" + name, "the mail");
    Handle source = 0;
    CopyWithRecord(*dos_, source, name, ask_length);
    struct stat copy;
    ASSERT_EQ(::stat((d_ + "/" + name).c_str(), &copy), 0);
    bool found = false;
    for (const std::string& text : PendingIn(d_)) {
      dos::PendingRecord record;
      ASSERT_TRUE(dos::ParsePendingRecordName(text, record)) << text;
      if (record.name != name) continue;
      found = true;
      EXPECT_EQ(record.copy_inode, static_cast<uint64_t>(copy.st_ino));
      EXPECT_EQ(record.copy_device, static_cast<uint64_t>(copy.st_dev));
    }
    EXPECT_TRUE(found);
  }
}

// The record keeps the source as the check just before the commit found
// it, the file the copy holds: a writer's change after that check stops the
// run at the check before the delete, and the record must not let the next
// run take the changed source for the one delivered (and delete it).
TEST_F(HostFiles, ACopysRecordKeepsTheSourceAsCheckedBeforeTheCommit) {
  tw_test::WriteFile(c_ + "/SRC.MSG", "the mail");
  const Handle source = Open("C:\\SRC.MSG", dos::kRead);
  dos::FileIdentity copied;
  ASSERT_TRUE(dos_->file_identity(source, copied).ok());
  Handle copy = 0;
  ASSERT_TRUE(dos_->create_new("D:\\SRC.MSG", 0, copy).ok());
  size_t written = 0;
  ASSERT_TRUE(dos_->write(copy, "the mail", 8, written).ok());
  bool same = false;
  ASSERT_TRUE(dos_->same_file("C:\\SRC.MSG", copied, same).ok());
  ASSERT_TRUE(same);
  // Another process appends to the source between the check and the
  // commit.
  const int opened = tw_host_test::OpenAsWriter(c_ + "/SRC.MSG");
  ASSERT_NE(opened, -2) << "the writer's open did not come through";
  ASSERT_GE(opened, 0);
  ASSERT_EQ(::write(opened, " and more", 9), 9);
  ::close(opened);
  ASSERT_TRUE(dos_->commit_copy(copy, source).ok());
  const std::vector<std::string> records = PendingIn(d_);
  ASSERT_EQ(records.size(), 1u);
  dos::PendingRecord record;
  ASSERT_TRUE(dos::ParsePendingRecordName(records[0], record)) << records[0];
  ASSERT_TRUE(record.source_identity.has_value());
  EXPECT_TRUE(*record.source_identity == copied);
  EXPECT_EQ(record.source_identity->size, 8u);
  EXPECT_FALSE(dos_->same_file("C:\\SRC.MSG", copied, same).ok() && same);
  dos_->close(copy);
  dos_->close(source);
}

// A producer renames a new version in over the source's name between the
// look that found the source and the call that takes the name away: the
// delete must not take the new version with it.
namespace rename_over {
std::string source_folder_file;  // the source's host path
std::string new_version;         // a file of the producer's, renamed over it
int (*real_renameat2)(int, const char*, int, const char*, unsigned) = nullptr;
int (*real_unlinkat)(int, const char*, int) = nullptr;
void ProducerActs(const char* name) {
  if (!new_version.empty() && std::string(name) == "SRC.MSG") {
    ::rename(new_version.c_str(), source_folder_file.c_str());
    new_version.clear();
  }
}
int Renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  ProducerActs(from);
  return real_renameat2(from_dir, from, to_dir, to, flags);
}
int Unlinkat(int dir, const char* name, int flags) {
  ProducerActs(name);
  return real_unlinkat(dir, name, flags);
}
}  // namespace rename_over

TEST_F(HostFiles, ADeleteNeverTakesAFileRenamedInOverTheName) {
  tw_test::WriteFile(c_ + "/SRC.MSG", "the mail");
  Handle source = 0;
  CopyWithRecord(*dos_, source);
  tw_test::WriteFile(c_ + "/NEW.TMP", "the new version");
  dos::host::HostCalls& calls = dos::host::Calls();
  const dos::host::HostCalls saved = calls;
  rename_over::source_folder_file = c_ + "/SRC.MSG";
  rename_over::new_version = c_ + "/NEW.TMP";
  rename_over::real_renameat2 = saved.renameat2;
  rename_over::real_unlinkat = saved.unlinkat;
  calls.renameat2 = &rename_over::Renameat2;
  calls.unlinkat = &rename_over::Unlinkat;
  const Status removed = dos_->remove("C:\\SRC.MSG");
  calls = saved;
  EXPECT_TRUE(rename_over::new_version.empty()) << "the producer never came";
  EXPECT_FALSE(removed.ok());
  EXPECT_EQ(tw_test::ReadFile(c_ + "/SRC.MSG"), "the new version");
  EXPECT_EQ(tw_test::ReadFile(d_ + "/SRC.MSG"), "the mail");
}

TEST_F(HostFiles, ACopysRecordStandsFromBeforeItsPublishUntilItsSourcesDeleteIsFlushed) {
  tw_test::WriteFile(c_ + "/SRC.MSG", "the mail");
  Handle source = 0;
  CopyWithRecord(*dos_, source);
  EXPECT_EQ(tw_test::ReadFile(d_ + "/SRC.MSG"), "the mail");
  const std::vector<std::string> records = PendingIn(d_);
  ASSERT_EQ(records.size(), 1u);
  // An empty file that carries the record in its name.
  EXPECT_EQ(tw_test::ReadFile(d_ + "/" + records[0]), "");
  dos::PendingRecord record;
  ASSERT_TRUE(dos::ParsePendingRecordName(records[0], record)) << records[0];
  EXPECT_EQ(record.name, "SRC.MSG");
  EXPECT_EQ(record.source, c_ + "/SRC.MSG");
  struct stat st;
  ASSERT_EQ(::stat((c_ + "/SRC.MSG").c_str(), &st), 0);
  ASSERT_TRUE(record.source_identity.has_value());
  EXPECT_EQ(record.source_identity->inode, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(record.source_identity->size, 8u);
  ASSERT_TRUE(dos_->remove("C:\\SRC.MSG").ok());
  // The record waits for one flush of the source's folder for a batch of
  // deletes; at the latest the machine's end makes it.
  dos_.reset();
  EXPECT_EQ(PendingIn(d_), std::vector<std::string>{});
}

// The records of deleted sources go in batches, with one flush of the
// source folder each: a long run never holds more than a batch of them,
// and one whose flush fails leaves its records to the next run, which finds
// their sources gone and removes them.
TEST_F(HostFiles, RecordsOfDeletedSourcesGoInBatchesAfterTheirFolderIsFlushed) {
  for (const bool flush_fails : {false, true}) {
    SCOPED_TRACE(flush_fails ? "the source folder's flush fails" : "flushed");
    auto run = MakeHostDos(drives_, c_);
    size_t most = 0;
    for (int i = 0; i < 70; ++i) {
      const std::string name = std::to_string(1000 + i) + ".MSG";
      tw_test::WriteFile(c_ + "/" + name, "mail " + std::to_string(i));
      Handle source = 0;
      CopyWithRecord(*run, source, name);
      if (flush_fails) {
        // Every flush of a folder on its own fails from here on: the
        // source's delete stands, its record too.
        ::setenv("TARNWICK_HOST_FAULTS", "flush=EIO", 1);
        std::string error;
        ASSERT_TRUE(tw_test::InstallHostFaults(error)) << error;
      }
      ASSERT_TRUE(run->remove("C:\\" + name).ok());
      if (flush_fails) {
        tw_test::RemoveHostFaults();
        ::unsetenv("TARNWICK_HOST_FAULTS");
      }
      most = std::max(most, PendingIn(d_).size());
    }
    if (!flush_fails) {
      EXPECT_LE(most, 32u);
    }
    EXPECT_EQ(PendingIn(d_).size() == 70u, flush_fails);
    // The machine's end flushes the rest, or fails to.
    if (flush_fails) {
      ::setenv("TARNWICK_HOST_FAULTS", "flush=EIO", 1);
      std::string error;
      ASSERT_TRUE(tw_test::InstallHostFaults(error)) << error;
    }
    run.reset();
    if (flush_fails) {
      tw_test::RemoveHostFaults();
      ::unsetenv("TARNWICK_HOST_FAULTS");
    }
    EXPECT_EQ(PendingIn(d_).size(), flush_fails ? 70u : 0u);
    if (flush_fails) {
      // This process made them: as a run that is gone left them.
      for (const std::string& record : PendingIn(d_)) {
        std::string maker;
        ASSERT_TRUE(dos::PendingNameRun(record, maker)) << record;
        std::string gone = ".tarnwick-pending-";
        gone += maker.substr(0, maker.find('.'));
        gone += ".999999.1-1";
        gone += record.substr(record.find('_'));
        ASSERT_EQ(::rename((d_ + "/" + record).c_str(), (d_ + "/" + gone).c_str()), 0);
      }
      auto next = MakeHostDos(drives_, c_);
      ASSERT_TRUE(next->hold_folder("D:\\").ok());
      EXPECT_EQ(PendingIn(d_), std::vector<std::string>{});
    }
    for (const std::string& name : tw_test::List(d_)) ::unlink((d_ + "/" + name).c_str());
    EXPECT_EQ(tw_test::List(c_), std::vector<std::string>{});
  }
}

TEST_F(HostFiles, ARecordAStoppedRunLeftIsSettledByTheNextThatHoldsTheFolder) {
  struct Case {
    const char* name;
    bool consumer_took_it;  // the copy was published and taken away
    bool published;         // false: stopped before the publish
    bool source_kept;       // the next run copies the source again
    bool linked = false;    // published by a link, stopped before the unlink
  };
  const Case cases[] = {
      {"published, then taken by a consumer", true, true, false},
      {"published and still there", false, true, false},
      {"never published", false, false, true},
      {"linked under its name, its hidden name not yet gone", false, false, false, true},
  };
  // Each as this run leaves it (in the name of an empty file) and as older
  // runs wrote it (text in the file).
  for (const bool in_name : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_name ? ", in its name" : ", written"));
      tw_test::WriteFile(c_ + "/SRC.MSG", "the mail");
      dos::PendingRecord record;
      {
        auto first = MakeHostDos(drives_, c_);
        Handle source = 0;
        CopyWithRecord(*first, source);
        // The first run ends without deleting its source (a stop).
        const std::vector<std::string> records = PendingIn(d_);
        ASSERT_EQ(records.size(), 1u);
        ASSERT_TRUE(dos::ParsePendingRecordName(records[0], record)) << records[0];
        ASSERT_EQ(::unlink((d_ + "/" + records[0]).c_str()), 0);
      }
      // The record as a run that is gone left it (this process made it).
      std::string run;
      ASSERT_TRUE(dos::HiddenNameRun(record.body, run)) << record.body;
      const std::string gone = run.substr(0, run.find('.')) + ".999999.1";
      record.body = dos::HiddenName(gone, 9);
      if (in_name) {
        tw_test::WriteFile(d_ + "/" + dos::PendingRecordName(gone, 1, 9, record), "");
      } else {
        tw_test::WriteFile(d_ + "/" + dos::PendingName(gone, 1), dos::EncodePendingRecord(record));
      }
      if (!c.published) {
        // The body as a run stopped between the record and the publish
        // leaves it (a kill): under its hidden name.
        const std::string hidden = d_ + "/" + record.body;
        if (c.linked) {
          ASSERT_EQ(::link((d_ + "/SRC.MSG").c_str(), hidden.c_str()), 0);
        } else {
          ASSERT_EQ(::rename((d_ + "/SRC.MSG").c_str(), hidden.c_str()), 0);
        }
      }
      if (c.consumer_took_it) {
        ASSERT_EQ(::unlink((d_ + "/SRC.MSG").c_str()), 0);
      }
      auto next = MakeHostDos(drives_, c_);
      ASSERT_TRUE(next->hold_folder("D:\\").ok());
      // A published copy's source is known as delivered: the copy deletes
      // it as an earlier delivery, and the record goes with it.
      bool delivered = false;
      ASSERT_TRUE(next->delivered_before("C:\\SRC.MSG", delivered).ok());
      EXPECT_EQ(delivered, !c.source_kept);
      if (delivered) {
        EXPECT_EQ(PendingIn(d_).size(), 1u);
        ASSERT_TRUE(next->remove("C:\\SRC.MSG").ok());
        next.reset();
      }
      EXPECT_EQ(PendingIn(d_), std::vector<std::string>{});
      EXPECT_EQ(tw_test::Exists(c_ + "/SRC.MSG"), c.source_kept);
      for (const std::string& name : tw_test::List(d_)) {
        const bool hidden = name.starts_with(".tarnwick-") && name != ".tarnwick-hold";
        EXPECT_FALSE(hidden) << name;
      }
      next.reset();
      for (const std::string& name : tw_test::List(d_)) ::unlink((d_ + "/" + name).c_str());
      ::unlink((c_ + "/SRC.MSG").c_str());
    }
  }
}

}  // namespace
