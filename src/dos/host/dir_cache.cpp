#include "dos/host/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "dos/dos_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

// Longer than the kernel's timestamp tick (jiffies, at most 10 ms).
constexpr int64_t kRacyNanos = 20'000'000;

int LastError() { return errno ? errno : ENOENT; }

// Closes every descriptor of the process but `a` and `b` (a < b);
// async-signal-safe.
bool CloseAllBut(int a, int b) {
  const auto at = [](int fd) { return static_cast<unsigned>(fd); };
  return (a == 0 || ::close_range(0, at(a) - 1, 0) == 0) &&
         (b == a + 1 || ::close_range(at(a) + 1, at(b) - 1, 0) == 0) &&
         ::close_range(at(b) + 1, ~0U, 0) == 0;
}

// Ends the watching. The kernel tears a watching instance down in the close
// of its last descriptor, and waits there for a grace period of its own:
// several to tens of milliseconds on a busy host, at the end of every run.
// A grandchild that holds nothing else of the process takes that last close,
// so the run ends at once. The child between them closes its copies of every
// other descriptor (files, locks, pipes) before it makes the grandchild, and
// is waited for, so no zombie is left. The grandchild closes only once the
// pipe tells it that the process and the child have let their copies go, so
// that its close is the last. Where the host makes no such process, the last
// close is the process's own, and waits as it would have.
void CloseNotify(int notify) {
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    ::close(notify);
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // The process has threads: only async-signal-safe calls from here on.
    const int keep_a = notify < gate[0] ? notify : gate[0];
    const int keep_b = notify < gate[0] ? gate[0] : notify;
    if (CloseAllBut(keep_a, keep_b) && ::fork() == 0) {
      char byte;
      while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::close(notify);
    }
    ::_exit(0);
  }
  ::close(notify);
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(gate[1]);
  ::close(gate[0]);
}

// What a watch is told of: names made, taken away and moved, and the folder
// itself going.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// Where the host gives no io_uring, it signals its news on an inotify
// descriptor with this signal, sent to the thread that made it; every signal moves the count on. A
// drain reads the descriptor only when the count has moved since the last one, so a lookup in a
// folder nobody else touched makes no system call for it. The signal is made pending within the
// call that changed the folder, and a pending signal is handled before the thread runs on after any
// system call of its own, so nothing it could have heard of is missed.
constexpr int kNewsSignal = SIGURG;

std::atomic<uint64_t> news{1};

void OnNews(int) { news.fetch_add(1, std::memory_order_release); }

bool InstallNewsHandler() {
  static bool installed = false;
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = &OnNews;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    installed = ::sigaction(kNewsSignal, &action, nullptr) == 0;
  });
  return installed;
}

// Asks the host to signal this thread whenever `fd` has news.
bool SignalNews(int fd) {
  if (!InstallNewsHandler()) return false;
  f_owner_ex owner{};
  owner.type = F_OWNER_TID;
  owner.pid = static_cast<pid_t>(::gettid());
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETSIG, kNewsSignal) == 0 &&
         ::fcntl(fd, F_SETOWN_EX, &owner) == 0 && ::fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

ListingNews::Kind KindOf(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) return ListingNews::kLost;
  if (event.mask & IN_IGNORED) return ListingNews::kWatchGone;
  if (event.mask & IN_DELETE_SELF) return ListingNews::kFolderGone;
  if (event.len == 0) return ListingNews::kOther;
  if (event.mask & (IN_CREATE | IN_MOVED_TO)) return ListingNews::kAdded;
  if (event.mask & (IN_DELETE | IN_MOVED_FROM)) return ListingNews::kRemoved;
  return ListingNews::kOther;
}

}  // namespace

DirStamp DirStamp::Of(const struct stat& st) {
  DirStamp stamp;
  stamp.mtime = st.st_mtim;
  stamp.ctime = st.st_ctim;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  return stamp;
}

bool DirStamp::operator==(const DirStamp& o) const {
  return mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
         ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec && dev == o.dev &&
         ino == o.ino;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

PosixFolders::PosixFolders(bool watch)
    : notify_(watch ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1) {
  if (notify_ >= 0 && (ring_.Open(notify_) || SignalNews(notify_))) {
    told_ = true;
    owner_ = ::pthread_self();
  }
}

PosixFolders::~PosixFolders() {
  // The ring's poll holds the inotify instance: it goes first, so that the
  // instance's last close is CloseNotify's.
  ring_.Close();
  if (notify_ >= 0) CloseNotify(notify_);
}

bool PosixFolders::IsLookError(int err) {
  return err != ENOENT && err != ENAMETOOLONG && err != ELOOP;
}

bool PosixFolders::FormOf(std::string_view host_name, std::string& form, std::string& name) {
  if (!HostNameForm(host_name, form)) return false;
  name.assign(host_name);
  return true;
}

int PosixFolders::ReadStamp(const HeldFolder& folder, DirStamp& stamp) {
  struct stat st;
  if (Calls().fstat(folder.fd, &st) != 0) return LastError();
  stamp = DirStamp::Of(st);
  return 0;
}

PosixFolders::Time PosixFolders::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanos(now);
}

bool PosixFolders::Racy(const DirStamp& stamp, Time read_at) {
  return read_at - Nanos(stamp.mtime) < kRacyNanos || read_at - Nanos(stamp.ctime) < kRacyNanos;
}

int PosixFolders::ReadNames(const HeldFolder& folder, FormIndex<std::string>& listing) {
  const int fd = OpenAt(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!d) {
    const int err = LastError();
    if (fd >= 0) ::close(fd);
    return err;
  }
  std::string form;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (!HostNameForm(name, form)) continue;
    listing.Collect(form, std::string(name));
  }
  ::closedir(d);
  return 0;
}

int PosixFolders::Look(const HeldFolder& folder, const std::string& name, struct stat* entry) {
  struct stat st;
  if (Calls().fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (entry) *entry = st;
  return 0;
}

int PosixFolders::LookFolder(const HeldFolder& folder, const std::string& name,
                             struct stat& child) {
  if (Calls().fstatat(folder.fd, name.c_str(), &child, 0) != 0) return LastError();
  // A file where a folder of the path is meant: the host says so.
  return S_ISDIR(child.st_mode) ? 0 : ENOTDIR;
}

int PosixFolders::Watch(const HeldFolder& folder) {
  const std::string self = "/proc/self/fd/" + std::to_string(folder.fd);
  return ::inotify_add_watch(notify_, self.c_str(), kWatchMask);
}

void PosixFolders::Unwatch(int watch) { ::inotify_rm_watch(notify_, watch); }

bool PosixFolders::AnyNews() {
  // Another thread than the one the host tells reads every time.
  if (told_ && ::pthread_equal(owner_, ::pthread_self())) {
    if (ring_.IsOpen()) return ring_.AnyNews();
    const uint64_t now = news.load(std::memory_order_acquire);
    if (now == drained_) return false;
    drained_ = now;
  }
  return true;
}

bool PosixFolders::ReadNews(std::vector<ListingNews>& out) {
  static_assert(alignof(inotify_event) <= 8);
  // A read gives every event queued that fits; one that leaves room for the
  // largest event took them all, and whatever comes after it is told anew.
  constexpr ssize_t kRoomForAll = sizeof buffer_ - (sizeof(inotify_event) + NAME_MAX + 1);
  ssize_t n;
  do {
    n = ::read(notify_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    const ListingNews::Kind kind = KindOf(*event);
    const bool named = kind == ListingNews::kAdded || kind == ListingNews::kRemoved;
    out.push_back(
        ListingNews{event->wd, kind, named ? std::string_view(event->name) : std::string_view()});
  }
  return n > kRoomForAll;
}

const DirCache::Listing* DirCache::Get(const HeldFolder& folder, const DirStamp* stamp) {
  int err = 0;
  const Listing* listing = FolderListings::Get(folder, &err, stamp);
  if (!listing) errno = err;
  return listing;
}

}  // namespace dos::host

template class dos::FolderListings<dos::host::PosixFolders>;
