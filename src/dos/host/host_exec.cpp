// Load and execute: COMMAND.COM is the machine's own interpreter, which runs
// the directory listing; any other program is a host process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "dos/ascii.h"
#include "dos/dir_runner.h"
#include "dos/dos_wildcard.h"
#include "dos/drive_folders.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_lease.h"
#include "dos/host/host_settle.h"
#include "dos/host/host_time.h"
#include "dos/mail_listing.h"

namespace dos::host {
namespace {

bool IsCommandCom(const std::string& program) {
  size_t cut = program.find_last_of("\\/:");
  return AsciiUpper(cut == std::string::npos ? program : program.substr(cut + 1)) == "COMMAND.COM";
}

}  // namespace

bool HostDos::IsInterpreter(const std::string& program) const { return IsCommandCom(program); }

Status HostDos::Runnable(Place& place) {
  struct stat st;
  if (Calls().fstatat(place.folder->fd, place.host_name.c_str(), &st, 0) != 0) {
    return FailErrno(errno);
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
    return Fail(kAccessDenied);
  }
  return Status::Ok();
}

Status HostDos::RunProgram(Place& place, const std::string& tail) {
  const std::string host_path = place.host_path();
  // "/C text": the program gets "/C" and the text as two arguments.
  std::string rest = tail;
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  size_t i = rest.find_first_not_of(" \t");
  std::vector<std::string> args{host_path};
  if (i != std::string::npos && rest.size() >= i + 2 && rest[i] == '/' &&
      AsciiUpper(rest[i + 1]) == 'C' &&
      (rest.size() == i + 2 || rest[i + 2] == ' ' || rest[i + 2] == '\t')) {
    args.emplace_back(rest.substr(i, 2));
    size_t t = rest.find_first_not_of(" \t", i + 2);
    args.emplace_back(t == std::string::npos ? std::string() : rest.substr(t));
  } else if (i != std::string::npos) {
    args.emplace_back(rest.substr(i));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string dir = config.working_directory;

  // The child reports a failing exec through a pipe that closes on success.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return FailErrno(errno);
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return Fail(err == ENOMEM || err == EAGAIN ? kOutOfMemory : kAccessDenied);
  }
  if (pid == 0) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    int err = errno;
    (void)!::write(fds[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(fds[1]);
  int child_err = 0;
  ssize_t n;
  do {
    n = ::read(fds[0], &child_err, sizeof child_err);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof child_err)) {
    if (child_err == ENOENT) return Fail(kFileNotFound);
    if (child_err == ENOMEM || child_err == E2BIG) return Fail(kOutOfMemory);
    return Fail(kAccessDenied);
  }
  if (after_host_program) after_host_program();
  return Status::Ok();
}

void HostDos::ListingFailed(const std::string& folder) {
  const int look = TakeLookError();
  const int err = look ? look : errno;
  listing_failed = Cause{};
  listing_failed.doing = "list";
  listing_failed.dos_path = folder;
  listing_failed.host_path = HostPathFor(folder);
  struct stat st;
  if (look) {
    listing_failed.reason = std::strerror(look);
  } else if (listing_failed.host_path.empty()) {
    listing_failed.reason = "no such drive";
  } else if (::stat(listing_failed.host_path.c_str(), &st) != 0) {
    listing_failed.reason = std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    listing_failed.reason = std::strerror(ENOTDIR);
  } else {
    listing_failed.reason = std::strerror(err ? err : ENOENT);
  }
}

void HostDos::CurrentFolderUnread() {
  // The host could not look at a folder on the way: its own words.
  if (const int err = TakeLookError(); err != 0) {
    failure_record.Set(
        Cause{"read the current folder", {}, config.working_directory, {}, {}, std::strerror(err)});
  }
}

bool HostDos::ListFiles(const std::string& directory, HeldFolder* folder,
                        const std::string& pattern, const std::set<std::string>& own_names,
                        std::vector<ListedFile>& listed) {
  const DirCache::Listing* listing = paths.cache().Get(*folder);
  if (!listing) {
    ListingFailed(directory);
    return false;
  }
  // Where the host cannot tell whether someone writes a file (a lease
  // refused, or a folder written behind the mount), a file is listed only
  // once it has been quiet for the settle time.
  const bool out_of_sight = WritersOutOfSight(*folder);
  const int64_t settle = SettleNanos(config.environment);
  const auto see = [&](const std::string& form, const DirCache::Names::Hosts& names) {
    SeenFile seen;
    const std::string& host = DirCache::Chosen(form, names);
    // Regular files only, and none that another process holds open for
    // writing: such a file is not yet a mail. The descriptor opened to ask
    // also gives the file's time.
    const int fd =
        OpenAt(folder->fd, host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A link, a name gone meanwhile or a file this user may not read is
    // no mail of this run's; a file the host could not open or look at for
    // another reason stops the listing with the host's own error rather
    // than be left behind without a word.
    struct stat st;
    if (fd < 0 || Calls().fstat(fd, &st) != 0) {
      const int err = errno;
      if (fd >= 0) ::close(fd);
      if (fd < 0 &&
          (err == ELOOP || err == ENOENT || err == EACCES || err == EPERM || err == ENXIO))
        return seen;
      NoteLookError(err);
      ListingFailed(directory);
      seen.state = SeenFile::kFailed;
      return seen;
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return seen;
    }
    const Lease lease = TakeLeaseToAsk(fd);
    ::close(fd);
    const bool own = OwnWriter(st.st_dev, st.st_ino);
    seen.look = LookOf(st);
    seen.state = lease == Lease::kWriter && !own ? SeenFile::kWriting
                 : !own && settle > 0 && (lease == Lease::kNoAnswer || out_of_sight)
                     ? SeenFile::kUnseen
                     : SeenFile::kMail;
    return seen;
  };
  const auto look_again = [&](const std::string& form, const DirCache::Names::Hosts& names,
                              Look& look) {
    return LookAgain(*folder, DirCache::Chosen(form, names), look);
  };
  const auto pause = [](int64_t wait) {
    timespec rest{static_cast<time_t>(wait / 1'000'000'000),
                  static_cast<long>(wait % 1'000'000'000)};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
  };
  return ListMail(directory, *listing, pattern, own_names, settle, out_of_sight, listed, told, see,
                  look_again, &MonotonicNanos, pause);
}

DirFolders& HostDos::Folders() {
  if (!folders) folders = std::make_unique<DriveFolders<HostDos>>(*this);
  return *folders;
}

}  // namespace dos::host
