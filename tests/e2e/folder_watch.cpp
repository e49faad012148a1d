/*
 * Records what happens to the names in one folder, from inotify events, and can act as a consumer
 * that takes files as they appear. A background thread polls and reads events into per-name
 * records; in take mode it also collects each file's bytes and removes the file. The records have
 * no lock here, so read them after Stop(), which joins the thread and drains the queue.
 */
#include "e2e/folder_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

constexpr uint32_t kMask =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR;

// Reads a whole file through its descriptor.
std::string ReadAll(int fd) {
  std::string bytes;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace

FolderWatch::FolderWatch(std::string folder, Consume consume, std::string taken)
    : folder_(std::move(folder)), consume_(consume), taken_(std::move(taken)) {
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  dir_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (notify_ < 0 || dir_ < 0 || ::inotify_add_watch(notify_, folder_.c_str(), kMask) < 0) {
    throw std::runtime_error("cannot watch " + folder_ + ": " + std::strerror(errno));
  }
}

FolderWatch::~FolderWatch() {
  // The thread must end before the descriptors it uses are closed.
  Stop();
  if (notify_ >= 0) ::close(notify_);
  if (dir_ >= 0) ::close(dir_);
}

void FolderWatch::Start() {
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
}

void FolderWatch::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  // Whatever the host queued before now.
  while (ReadEvents()) {
  }
}

void FolderWatch::Loop() {
  while (!stop_) {
    pollfd p{notify_, POLLIN, 0};
    // The 20 ms timeout lets the loop notice stop_ even when the folder is quiet.
    if (::poll(&p, 1, 20) > 0) ReadEvents();
  }
}

bool FolderWatch::ReadEvents() {
  alignas(inotify_event) char buf[64 * 1024];
  const ssize_t n = ::read(notify_, buf, sizeof buf);
  // The descriptor is non-blocking, so an empty queue also ends here, which stops the drain in
  // Stop().
  if (n <= 0) return false;
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    if (event->mask & IN_Q_OVERFLOW) overflowed_ = true;
    // Events without a name, such as the overflow notice, belong to no record.
    if (event->len == 0) continue;
    const std::string name(event->name);
    Name& record = names_[name];
    if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
      ++record.appeared;
      struct stat st;
      // The size is taken when the event is handled, not when it was queued; -1 means the name had
      // already gone.
      record.sizes_seen.push_back(
          ::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_size : -1);
      if (consume_ == Consume::kTake && !name.starts_with(".")) Take(name);
    } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
      auto own = own_removals_.find(name);
      if (own != own_removals_.end() && own->second > 0) {
        --own->second;
      } else {
        ++record.removed;
      }
    } else if (event->mask & (IN_MODIFY | IN_ATTRIB)) {
      if (record.appeared > 0) ++record.changed;
    }
  }
  return true;
}

void FolderWatch::Take(const std::string& name) {
  std::string bytes;
  // With a taken_ folder the two ways alternate: the first file is renamed to NAME.1, the second
  // read and unlinked, the third renamed to NAME.3.
  if (!taken_.empty() && taken_count_++ % 2 == 0) {
    const std::string to = taken_ + "/" + name + "." + std::to_string(taken_count_);
    // Counted so that the removal event this causes is not recorded as someone else's; a failed
    // rename takes the count back.
    ++own_removals_[name];
    if (::renameat(dir_, name.c_str(), AT_FDCWD, to.c_str()) != 0) {
      --own_removals_[name];
      return;
    }
    const int fd = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    bytes = ReadAll(fd);
    ::close(fd);
  } else {
    const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    bytes = ReadAll(fd);
    ::close(fd);
    ++own_removals_[name];
    if (::unlinkat(dir_, name.c_str(), 0) != 0) --own_removals_[name];
  }
  received_[name].push_back(std::move(bytes));
}

}  // namespace e2e
