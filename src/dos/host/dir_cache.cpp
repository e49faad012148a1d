#include "dos/host/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>

#include "dos/dos_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

// The host's error of the last look in this thread that failed for another
// reason than a missing name.
thread_local int look_error = 0;

void Note(int err) { NoteLookError(err); }

// Longer than the kernel's timestamp tick (jiffies, at most 10 ms).
constexpr int64_t kRacyNanos = 20'000'000;

bool StatStamp(const HeldFolder& folder, DirStamp& stamp) {
  struct stat st;
  if (Calls().fstat(folder.fd, &st) != 0) {
    Note(errno);
    return false;
  }
  stamp = DirStamp::Of(st);
  return true;
}

bool Exists(const HeldFolder& folder, const std::string& name, struct stat* entry) {
  struct stat st;
  if (Calls().fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    Note(errno);
    return false;
  }
  if (entry) *entry = st;
  return true;
}

// A directory under a name, links followed: its stat.
bool StatFolder(const HeldFolder& folder, const std::string& name, struct stat& child) {
  if (Calls().fstatat(folder.fd, name.c_str(), &child, 0) != 0) {
    Note(errno);
    return false;
  }
  // A file where a folder of the path is meant: the host says so.
  if (!S_ISDIR(child.st_mode)) NoteLookError(ENOTDIR);
  return S_ISDIR(child.st_mode);
}

bool HasExact(const DirCache::Names& listing, const std::string& form) {
  const DirCache::Names::Hosts hosts = listing.Find(form);
  return hosts && hosts.exact();
}

// The machine's own change, or one the host told of, in a listing.
void AddName(DirCache::Names& listing, const std::string& host_name) {
  std::string form;
  if (HostNameForm(host_name, form)) listing.Add(form, host_name);
}

void RemoveName(DirCache::Names& listing, const std::string& host_name) {
  std::string form;
  if (HostNameForm(host_name, form)) listing.Remove(form, host_name);
}

// What a watch is told of: names made, taken away and moved, and the folder
// itself going.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// The host signals its news on an inotify descriptor with this signal, sent
// to the thread that made it; every signal moves the count on. A drain reads
// the descriptor only when the count has moved since the last one, so a
// lookup in a folder nobody else touched makes no system call for it. The
// signal is made pending within the call that changed the folder, and a
// pending signal is handled before the thread runs on after any system call
// of its own, so nothing it could have heard of is missed.
constexpr int kNewsSignal = SIGURG;

// Whether the host's news is of the machine's own change: a name of `watch`
// made (`added`) or taken away.
bool IsEcho(const inotify_event& event, int watch, bool added, const std::string& name) {
  const uint32_t kinds = added ? (IN_CREATE | IN_MOVED_TO) : (IN_DELETE | IN_MOVED_FROM);
  return event.wd == watch && (event.mask & kinds) != 0 &&
         (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF)) == 0 && event.len != 0 &&
         name == event.name;
}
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

}  // namespace

void NoteLookError(int err) {
  if (err != ENOENT && err != ENAMETOOLONG && err != ELOOP) look_error = err;
}

int PeekLookError() { return look_error; }

int TakeLookError() {
  const int err = look_error;
  look_error = 0;
  return err;
}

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

DirCache::DirCache(bool watch) : notify_(watch ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1) {
  if (notify_ >= 0 && SignalNews(notify_)) {
    signalled_ = true;
    owner_ = ::pthread_self();
  }
}

DirCache::~DirCache() {
  if (notify_ >= 0) ::close(notify_);
}

bool DirCache::Watched(const HeldFolder& folder) const {
  auto it = folders_.find(KeyOf(folder));
  return it != folders_.end() && it->second.watch >= 0;
}

std::map<DirCache::Key, DirCache::Entry>::iterator DirCache::Find(const HeldFolder& folder) {
  const Key key = KeyOf(folder);
  if (last_ != folders_.end() && last_erased_ == erased_ && last_->first == key) return last_;
  last_ = folders_.find(key);
  last_erased_ = erased_;
  return last_;
}

void DirCache::Erase(std::map<Key, Entry>::iterator it) {
  ++erased_;
  ++changes_;
  folders_.erase(it);
}

void DirCache::Forget(std::map<Key, Entry>::iterator it) {
  if (it->second.watch >= 0) {
    ::inotify_rm_watch(notify_, it->second.watch);
    watches_.erase(it->second.watch);
  }
  Erase(it);
}

void DirCache::Expect(int watch, bool added, const std::string& name) {
  constexpr size_t kMostEchoes = 64;
  if (echoes_lost_) return;
  if (echoes_.size() == kMostEchoes) {
    echoes_lost_ = true;
    echoes_.clear();
    return;
  }
  echoes_.push_back(Echo{watch, added, name});
}

void DirCache::ApplyEchoes(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Echo& echo = echoes_[i];
    auto watch = watches_.find(echo.watch);
    if (watch == watches_.end()) continue;
    auto it = folders_.find(watch->second);
    if (it == folders_.end()) continue;
    if (echo.added) {
      AddName(it->second.listing, echo.name);
    } else {
      RemoveName(it->second.listing, echo.name);
    }
  }
}

void DirCache::Drain() {
  if (notify_ < 0 || watches_.empty()) return;
  // Another thread than the one the host signals reads every time.
  if (signalled_ && ::pthread_equal(owner_, ::pthread_self())) {
    const uint64_t now = news.load(std::memory_order_acquire);
    if (now == drained_) return;
    drained_ = now;
  }
  // The echoes of the machine's own changes come first unless another
  // process changed a watched folder in between; they are left out while
  // the news matches them one by one.
  bool skipping = !echoes_lost_ && !echoes_.empty();
  size_t echoed = 0;
  alignas(inotify_event) char buffer[16384];
  // A read gives every event queued that fits; one that leaves room for the
  // largest event took them all, and whatever comes after it signals anew.
  constexpr ssize_t kRoomForAll = sizeof buffer - (sizeof(inotify_event) + NAME_MAX + 1);
  for (ssize_t n = 0; n == 0 || n > kRoomForAll;) {
    n = ::read(notify_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) {
        n = 0;
        continue;
      }
      break;
    }
    ++changes_;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (skipping) {
        if (echoed < echoes_.size() &&
            IsEcho(*event, echoes_[echoed].watch, echoes_[echoed].added, echoes_[echoed].name)) {
          ++echoed;
          continue;
        }
        // Something else came first: the changes left out so far are
        // applied again before it, as their news would have been.
        skipping = false;
        ApplyEchoes(echoed);
      }
      if (event->mask & IN_Q_OVERFLOW) {
        // Changes were lost: every watched listing is read afresh.
        for (auto it = folders_.begin(); it != folders_.end();) {
          auto next = std::next(it);
          if (it->second.watch >= 0) Forget(it);
          it = next;
        }
        continue;
      }
      auto watch = watches_.find(event->wd);
      if (watch == watches_.end()) continue;
      auto it = folders_.find(watch->second);
      if (it == folders_.end()) continue;
      if (event->mask & IN_IGNORED) {
        // The host dropped the watch (the folder went): so goes the listing.
        watches_.erase(watch);
        it->second.watch = -1;
        Erase(it);
        continue;
      }
      if (event->mask & IN_DELETE_SELF) {
        Forget(it);
        continue;
      }
      if (event->len == 0) continue;
      const std::string name(event->name);
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        AddName(it->second.listing, name);
      } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        RemoveName(it->second.listing, name);
      }
    }
  }
  // Only a whole match leaves the listings as they are: news that held some
  // of the changes but not the rest applies those again too.
  if (skipping && echoed < echoes_.size()) ApplyEchoes(echoed);
  echoes_.clear();
  echoes_lost_ = false;
}

DirCache::Entry* DirCache::Fresh(const HeldFolder& folder, bool force, const DirStamp* known) {
  auto watched = Find(folder);
  if (watched != folders_.end() && watched->second.watch >= 0) {
    // A watched listing is current once the host's news is in.
    Drain();
    watched = Find(folder);
    if (watched != folders_.end()) return &watched->second;
  }
  DirStamp stamp;
  if (known && !force) {
    stamp = *known;
  } else if (!StatStamp(folder, stamp)) {
    if (auto gone = Find(folder); gone != folders_.end()) Erase(gone);
    return nullptr;
  }
  auto it = Find(folder);
  if (it != folders_.end() && !force && it->second.stamp == stamp) return &it->second;

  // The watch comes before the reading, so that no change falls between
  // them; a change the reading already shows is told again, harmlessly.
  int watch = -1;
  if (notify_ >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(folder.fd);
    watch = ::inotify_add_watch(notify_, self.c_str(), kWatchMask);
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int fd = OpenAt(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!d) {
    const int err = errno;
    Note(err);
    if (fd >= 0) ::close(fd);
    if (watch >= 0) ::inotify_rm_watch(notify_, watch);
    auto gone = Find(folder);
    if (gone != folders_.end()) Forget(gone);
    errno = err;
    return nullptr;
  }
  ++reads_;
  Entry entry;
  entry.stamp = stamp;
  std::string form;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (!HostNameForm(name, form)) continue;
    entry.listing.Collect(form, std::string(name));
  }
  ::closedir(d);
  const int64_t n = Nanos(now);
  // A second look is taken once; after it the folder's own stamp is
  // trusted, so that a run of the machine's own changes (each of which
  // leaves a fresh stamp) does not read the folder again every time.
  entry.racy = watch < 0 && !force &&
               (n - Nanos(stamp.mtime) < kRacyNanos || n - Nanos(stamp.ctime) < kRacyNanos);
  entry.watch = watch;
  ++changes_;
  Entry& slot = folders_[KeyOf(folder)];
  if (slot.watch >= 0 && slot.watch != watch) watches_.erase(slot.watch);
  slot = std::move(entry);
  slot.listing.Finish();
  if (watch >= 0) {
    watches_[watch] = KeyOf(folder);
    // Whatever the host told of before the reading is in the listing already.
    Drain();
  }
  return &slot;
}

const DirCache::Listing* DirCache::Get(const HeldFolder& folder, const DirStamp* stamp) {
  Entry* e = Fresh(folder, false, stamp);
  if (e && e->racy) e = Fresh(folder, true);
  return e ? &e->listing.sorted() : nullptr;
}

DirCache::Names::Hosts DirCache::WatchedHosts(const HeldFolder& folder, const std::string& form,
                                              bool& watched) {
  watched = false;
  auto it = Find(folder);
  if (it == folders_.end() || it->second.watch < 0) return {};
  Drain();
  it = Find(folder);
  if (it == folders_.end()) return {};
  watched = true;
  const Names::Hosts hosts = it->second.listing.Find(form);
  if (!hosts) {
    free_folder_ = KeyOf(folder);
    free_form_.assign(form);
    free_changes_ = changes_;
  }
  return hosts;
}

std::string DirCache::Lookup(const HeldFolder& folder, const std::string& form, int* err,
                             const DirStamp* stamp, struct stat* entry) {
  if (err) *err = 0;
  // The free name asked last is free still while no listing has changed
  // since, news included.
  if (free_changes_ == changes_ && free_folder_ == KeyOf(folder) && free_form_ == form) {
    Drain();
    if (free_changes_ == changes_) return {};
  }
  // A watched listing is current: it alone says whether the name is there,
  // and the stat of the name found gives its entry.
  bool watched = false;
  if (const Names::Hosts hosts = WatchedHosts(folder, form, watched)) {
    const std::string chosen = Chosen(form, hosts);
    if (Exists(folder, chosen, entry)) return chosen;
    return {};
  }
  if (watched) return {};
  // The exact name needs no listing.
  if (Exists(folder, form, entry)) return form;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Entry* e = Fresh(folder, attempt > 0, stamp);
    if (!e) {
      if (err) *err = errno ? errno : ENOENT;
      return {};
    }
    const Names::Hosts hosts = e->listing.Find(form);
    if (!hosts) {
      if (e->racy && attempt == 0) continue;
      return {};
    }
    const std::string chosen = Chosen(form, hosts);
    if (Exists(folder, chosen, entry)) return chosen;
    // Gone behind the listing's back: read the folder again.
  }
  return {};
}

std::string DirCache::LookupFolder(const HeldFolder& folder, const std::string& form,
                                   std::optional<DirStamp>& parent, struct stat& child) {
  bool watched = false;
  if (const Names::Hosts hosts = WatchedHosts(folder, form, watched)) {
    std::string chosen = Chosen(form, hosts);
    return StatFolder(folder, chosen, child) ? chosen : std::string();
  }
  if (watched) return {};
  auto it = Find(folder);
  if (it == folders_.end() || HasExact(it->second.listing, form)) {
    // The exact name wins whatever else the folder holds; one stat both
    // finds it and shows that it is a folder.
    if (StatFolder(folder, form, child)) return form;
  } else {
    // A listing that is still the folder's own says which name wins; that
    // name is then confirmed on disk by the same stat that shows it is a
    // folder.
    if (!parent) {
      DirStamp s;
      if (StatStamp(folder, s)) parent = s;
    }
    Entry& e = it->second;
    if (parent && e.stamp == *parent && !e.racy) {
      if (const Names::Hosts hosts = e.listing.Find(form)) {
        std::string chosen = Chosen(form, hosts);
        if (StatFolder(folder, chosen, child)) return chosen;
      }
    }
  }
  // Every other case the long way: the name as Lookup finds it, and a folder.
  std::string host = Lookup(folder, form, nullptr, parent ? &*parent : nullptr);
  if (host.empty() || !StatFolder(folder, host, child)) return {};
  return host;
}

void DirCache::Touch(const HeldFolder& folder) {
  auto it = Find(folder);
  if (it == folders_.end()) return;
  DirStamp stamp;
  if (!StatStamp(folder, stamp)) {
    Forget(it);
    return;
  }
  ++changes_;
  it->second.stamp = stamp;
}

void DirCache::Added(const HeldFolder& folder, const std::string& host_name) {
  auto it = Find(folder);
  if (it == folders_.end()) return;
  ++changes_;
  AddName(it->second.listing, host_name);
  // A watched listing hears of the change from the host too; an unwatched
  // one takes the folder's new stamp as its own.
  if (it->second.watch < 0) {
    Touch(folder);
  } else {
    Expect(it->second.watch, true, host_name);
  }
}

void DirCache::Removed(const HeldFolder& folder, const std::string& host_name) {
  auto it = Find(folder);
  if (it == folders_.end()) return;
  ++changes_;
  RemoveName(it->second.listing, host_name);
  if (it->second.watch < 0) {
    Touch(folder);
  } else {
    Expect(it->second.watch, false, host_name);
  }
}

}  // namespace dos::host
