// The DOS file services on a POSIX host: drive letters mapped to host
// folders, DOS paths resolved through the DOS forms of host names, DOS
// semantics for writes, read-only files and renames.
#include "dos/host/host_dos.h"

#include "dos/ascii.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "dos/dos_name.h"
#include "dos/dos_wildcard.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_time.h"

namespace dos::host {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string RealPath(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string out(r);
  std::free(r);
  return out;
}

bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  // No atomic non-replacing rename on this file system: a hard link fails
  // when the new name exists, so nothing is ever replaced.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    int err = errno;
    ::unlink(to.c_str());
    return err;
  }
  return 0;
}

// Opens a regular file only: a fifo, socket or device under a file's name
// is refused (access denied) instead of blocking the run or truncating a
// device. The open does not wait; waiting is put back afterwards.
int OpenRegular(const std::string& host, int flags) {
  if (flags & O_TRUNC) {
    struct stat st;
    if (::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      errno = EACCES;
      return -1;
    }
  }
  int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  // The open's own status flags are known: none but the one cleared here
  // is among those that F_SETFL sets.
  ::fcntl(fd, F_SETFL, flags & ~(O_NONBLOCK | O_ACCMODE | O_TRUNC));
  return fd;
}

}  // namespace

HostDos::HostDos(HostConfig config) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.config = std::move(config);
  m.drives.emplace('C', std::string(1, '/'));
  for (const auto& [letter, folder] : m.config.drives) {
    char l = AsciiUpper(letter);
    if (l >= 'A' && l <= 'Z' && !folder.empty()) m.drives.insert_or_assign(l, folder);
  }
  // The current drive: the mapped folder that is the longest prefix of the
  // working directory, both with links resolved.
  m.cwd_real = RealPath(m.config.working_directory.empty() ? "." : m.config.working_directory);
  size_t best = 0;
  bool found = false;
  for (const auto& [letter, folder] : m.drives) {
    std::string real = RealPath(folder);
    if (real.empty() || m.cwd_real.empty()) continue;
    bool inside = real == "/" || m.cwd_real == real ||
                  (m.cwd_real.size() > real.size() && m.cwd_real.compare(0, real.size(), real) == 0 &&
                   m.cwd_real[real.size()] == '/');
    size_t len = real == "/" ? 1 : real.size() + 1;
    if (inside && (!found || len > best)) {
      best = len;
      m.current = letter;
      found = true;
    }
  }
  if (!found) m.cwd_real.clear();
  if (!found) m.current = m.drives.count('C') ? 'C' : m.drives.begin()->first;
}

HostDos::~HostDos() {
  for (auto& [h, f] : impl_->files) ::close(f.fd);
  for (auto& [id, fd] : impl_->held) ::close(fd);
}

void HostDos::AttachConsole(CharDevice* console) { impl_->console = console; }
void HostDos::AttachPrinter(CharDevice* printer) { impl_->printer = printer; }

bool HostDos::Impl::DriveFolder(char letter, std::string& folder) const {
  auto it = drives.find(AsciiUpper(letter));
  if (it == drives.end()) return false;
  folder = it->second;
  return true;
}

bool HostDos::Impl::CurrentDirText(std::string& text) {
  text.clear();
  if (cwd_real.empty()) return false;
  std::string root = RealPath(drives[current]);
  if (root.empty()) return false;
  std::string rest = cwd_real.substr(root == "/" ? 1 : root.size());
  std::string folder = drives[current];
  size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == '/') {
      ++i;
      continue;
    }
    size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    std::string host = rest.substr(i, j - i);
    std::string form;
    if (!HostNameForm(host, form)) return false;
    // The DOS name must lead back to this very folder.
    if (cache.Lookup(folder, form, nullptr) != host) return false;
    if (!text.empty()) text += '\\';
    text += form;
    folder = JoinHost(folder, host);
    i = j;
  }
  return true;
}

Status HostDos::Impl::Resolve(const std::string& path, Resolved& out) {
  CallStamps stamps;
  return Resolve(path, out, stamps);
}

Status HostDos::Impl::Resolve(const std::string& path, Resolved& out, CallStamps& stamps) {
  out = Resolved{};
  std::string_view rest(path);
  char drive = current;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = AsciiUpper(rest[0]);
    rest.remove_prefix(2);
  }
  std::string folder;
  if (!DriveFolder(drive, folder)) return Fail(kPathNotFound);
  out.drive = drive;
  std::vector<std::string_view> comps;
  bool absolute = !rest.empty() && IsSep(rest[0]);
  if (absolute) rest.remove_prefix(1);
  std::string prefix;
  if (!absolute && drive == current) {
    std::string cur;
    if (!CurrentDirText(cur)) return Fail(kPathNotFound);
    prefix = cur;
  }
  std::string full = prefix.empty() ? std::string(rest) : prefix + "\\" + std::string(rest);
  std::string_view all(full);
  size_t i = 0;
  while (true) {
    size_t j = i;
    while (j < all.size() && !IsSep(all[j])) ++j;
    comps.push_back(all.substr(i, j - i));
    if (j >= all.size()) break;
    i = j + 1;
  }
  for (size_t k = 0; k + 1 < comps.size(); ++k) {
    std::string form;
    bool wild = false;
    if (comps[k].empty() || !FormComponent(comps[k], form, &wild) || wild) return Fail(kPathNotFound);
    std::optional<DirStamp> parent = stamps.Find(folder);
    DirStamp child;
    std::string host = cache.LookupFolder(folder, form, parent, child);
    if (parent) stamps.Put(folder, *parent);
    if (host.empty()) return Fail(kPathNotFound);
    folder = JoinHost(folder, host);
    stamps.Put(folder, child);
  }
  out.folder = folder;
  out.stamp = stamps.Find(folder);
  std::string_view last = comps.back();
  if (last.empty()) return Status::Ok();
  if (!FormComponent(last, out.form, &out.wildcard)) {
    out.form.clear();
    return Status::Ok();
  }
  if (!out.wildcard) {
    int err = 0;
    out.host_name = cache.Lookup(folder, out.form, &err, out.stamp ? &*out.stamp : nullptr, &out.entry);
    if (err) return Fail(kPathNotFound);
  }
  return Status::Ok();
}

Status HostDos::Impl::ResolveFolder(const std::string& path, std::string& folder, char& drive) {
  Resolved r;
  Status s = Resolve(path, r);
  if (!s.ok()) return s;
  drive = r.drive;
  if (r.form.empty()) {
    // "D:\" or a path ending in a separator: the folder itself.
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    if (!rest.empty() && !(rest.size() == 1 && IsSep(rest[0])) && !IsSep(rest.back()))
      return Fail(kPathNotFound);
    folder = r.folder;
    return Status::Ok();
  }
  if (r.host_name.empty()) return Fail(kPathNotFound);
  folder = r.host_path();
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(kPathNotFound);
  return Status::Ok();
}

Handle HostDos::Impl::NextHandle() const {
  Handle h = 5;
  for (const auto& [k, f] : files) {
    if (k != h) break;
    ++h;
  }
  return h;
}

Version HostDos::version() { return {}; }

uint8_t HostDos::current_drive() { return static_cast<uint8_t>(impl_->current - 'A'); }

FreeSpace HostDos::free_space(uint8_t drive) {
  char letter = drive == 0 ? impl_->current : static_cast<char>('A' + drive - 1);
  FreeSpace fs;
  std::string folder;
  if (drive > 26 || !impl_->DriveFolder(letter, folder)) return fs;
  struct statvfs v;
  if (::statvfs(folder.c_str(), &v) != 0) return fs;
  // Clusters of 32 KiB, counted up to what a 16-bit word holds.
  constexpr uint64_t kCluster = 64 * 512;
  uint64_t bsize = v.f_frsize ? v.f_frsize : v.f_bsize;
  uint64_t free_c = uint64_t{v.f_bavail} * bsize / kCluster;
  uint64_t total_c = uint64_t{v.f_blocks} * bsize / kCluster;
  fs.sectors_per_cluster = 64;
  fs.bytes_per_sector = 512;
  fs.free_clusters = static_cast<uint16_t>(std::min<uint64_t>(free_c, 0xFFFE));
  fs.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total_c, 0xFFFE));
  return fs;
}

Status HostDos::current_directory(uint8_t drive, std::string& dir) {
  Impl& m = *impl_;
  dir.clear();
  char letter = drive == 0 ? m.current : static_cast<char>('A' + drive - 1);
  std::string folder;
  if (drive > 26 || !m.DriveFolder(letter, folder)) return m.Fail(kInvalidDrive);
  if (letter != m.current) return Status::Ok();
  if (!m.CurrentDirText(dir)) {
    dir.clear();
    return m.Fail(kInvalidDrive);
  }
  return Status::Ok();
}

Status HostDos::create(const std::string& path, uint8_t attribute, Handle& handle) {
  Impl& m = *impl_;
  Resolved r;
  Status s = m.Resolve(path, r);
  if (!s.ok()) return s;
  if (r.form.empty() || r.wildcard) return m.Fail(kPathNotFound);
  int fd = -1;
  std::string name = r.host_name.empty() ? r.form : r.host_name;
  std::string host = JoinHost(r.folder, name);
  if (!r.host_name.empty()) {
    const struct stat& st = r.entry;
    if (S_ISDIR(st.st_mode)) return m.Fail(kAccessDenied);
    if (ReadOnlyMode(st.st_mode)) return m.Fail(kAccessDenied);
    fd = OpenRegular(host, O_RDWR | O_TRUNC);
    if (fd < 0 && errno != ENOENT) return m.FailErrno(errno);
  }
  if (fd < 0) {
    name = r.form;
    host = JoinHost(r.folder, name);
    mode_t mode = (attribute & kAttrReadOnly) ? 0444 : 0666;
    fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) {
      struct stat st;
      if (::lstat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || ReadOnlyMode(st.st_mode)))
        return m.Fail(kAccessDenied);
      fd = OpenRegular(host, O_RDWR | O_TRUNC);
    }
    if (fd < 0) return m.FailErrno(errno);
    m.cache.Added(r.folder, name);
  }
  handle = m.NextHandle();
  m.files[handle] = OpenFile{fd, kReadWrite, r.drive};
  return Status::Ok();
}

Status HostDos::open(const std::string& path, uint8_t access, Handle& handle) {
  Impl& m = *impl_;
  if ((access & 0x07) > kReadWrite) return m.Fail(kInvalidAccessCode);
  access &= 0x07;
  Resolved r;
  Status s = m.Resolve(path, r);
  if (!s.ok()) return s;
  if (r.form.empty() || r.wildcard || r.host_name.empty()) return m.Fail(kFileNotFound);
  std::string host = r.host_path();
  // The lookup's own lstat serves unless the name is a link.
  struct stat st = r.entry;
  if (S_ISLNK(st.st_mode) && ::stat(host.c_str(), &st) != 0) return m.FailErrno(errno);
  if (S_ISDIR(st.st_mode)) return m.Fail(kAccessDenied);
  // Read-only is kept by the machine itself: root is not held back by the
  // permission bits.
  if (access != kRead && ReadOnlyMode(st.st_mode)) return m.Fail(kAccessDenied);
  int flags = access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR;
  int fd = OpenRegular(host, flags);
  if (fd < 0) return m.FailErrno(errno);
  handle = m.NextHandle();
  m.files[handle] = OpenFile{fd, access, r.drive};
  return Status::Ok();
}

Status HostDos::close(Handle handle) {
  Impl& m = *impl_;
  if (handle <= kStdPrn) {
    if (handle == 3 || m.std_closed[handle]) return m.Fail(kInvalidHandle);
    m.std_closed[handle] = true;
    return Status::Ok();
  }
  OpenFile* f = m.File(handle);
  if (!f) return m.Fail(kInvalidHandle);
  int fd = f->fd;
  m.files.erase(handle);
  if (::close(fd) != 0 && errno != EINTR) {
    MappedError e = MapErrno(errno);
    m.last_error = e.extended;
    if (e.short_write) return Status::Critical(kCritWriteFault);
    return e.status;
  }
  return Status::Ok();
}

Status HostDos::read(Handle handle, void* buffer, size_t count, size_t& done) {
  Impl& m = *impl_;
  done = 0;
  int fd = -1;
  if (handle <= kStdErr && !m.std_closed[handle]) {
    fd = handle;
  } else if (OpenFile* f = m.File(handle)) {
    if (f->access == kWrite) return m.Fail(kAccessDenied);
    fd = f->fd;
  } else {
    return m.Fail(handle == kStdPrn && !m.std_closed[kStdPrn] ? kAccessDenied : kInvalidHandle);
  }
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd, p + done, std::min<size_t>(count - done, SSIZE_MAX));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) break;
      return m.FailErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // A device gives what it has; a disk read stops only at the end.
    if (handle <= kStdErr) break;
  }
  return Status::Ok();
}

Status HostDos::write(Handle handle, const void* buffer, size_t count, size_t& done) {
  Impl& m = *impl_;
  done = 0;
  const char* p = static_cast<const char*>(buffer);
  if (handle <= kStdPrn && handle != 3 && !m.std_closed[handle]) {
    CharDevice* dev = handle == kStdOut ? m.console : handle == kStdPrn ? m.printer : nullptr;
    if (handle == kStdPrn && !dev) return m.Fail(kInvalidHandle);
    if (dev) {
      done = dev->write(p, count);
      return Status::Ok();
    }
    while (done < count) {
      ssize_t n = ::write(handle, p + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        MappedError e = MapErrno(errno);
        if (e.short_write || done) return Status::Ok();
        m.last_error = e.extended;
        Status st = e.status;
        st.device = DeviceKind::kCharacter;
        return st;
      }
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }
  OpenFile* f = m.File(handle);
  if (!f) return m.Fail(kInvalidHandle);
  if (f->access == kRead) return m.Fail(kAccessDenied);
  if (count == 0) {
    // DOS cuts the file at the pointer.
    off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f->fd, at) != 0) return m.FailErrno(errno);
    return Status::Ok();
  }
  while (done < count) {
    ssize_t n = ::write(f->fd, p + done, std::min<size_t>(count - done, SSIZE_MAX));
    if (n < 0) {
      if (errno == EINTR) continue;
      MappedError e = MapErrno(errno);
      if (e.short_write) return Status::Ok();
      m.last_error = e.extended;
      return e.status;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status HostDos::seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  Impl& m = *impl_;
  OpenFile* f = m.File(handle);
  if (!f) return m.Fail(kInvalidHandle);
  int whence = origin == kFromStart ? SEEK_SET : origin == kFromCurrent ? SEEK_CUR : SEEK_END;
  if (origin > kFromEnd) return m.Fail(kInvalidFunction);
  off_t at = ::lseek(f->fd, offset, whence);
  if (at < 0) return m.FailErrno(errno == EINVAL ? EINVAL : errno);
  if (at > 0xFFFFFFFFll) return m.Fail(kInvalidFunction);
  position = static_cast<uint32_t>(at);
  return Status::Ok();
}

Status HostDos::remove(const std::string& path) {
  Impl& m = *impl_;
  Resolved r;
  Status s = m.Resolve(path, r);
  if (!s.ok()) return s;
  if (r.form.empty() || r.wildcard || r.host_name.empty()) return m.Fail(kFileNotFound);
  std::string host = r.host_path();
  const struct stat& st = r.entry;
  if (S_ISDIR(st.st_mode)) return m.Fail(kAccessDenied);
  if (!S_ISLNK(st.st_mode) && ReadOnlyMode(st.st_mode)) return m.Fail(kAccessDenied);
  if (::unlink(host.c_str()) != 0) return m.FailErrno(errno);
  m.cache.Removed(r.folder, r.host_name);
  return Status::Ok();
}

Status HostDos::rename(const std::string& old_path, const std::string& new_path) {
  Impl& m = *impl_;
  Resolved from, to;
  CallStamps stamps;
  Status s = m.Resolve(old_path, from, stamps);
  if (!s.ok()) return s;
  s = m.Resolve(new_path, to, stamps);
  if (!s.ok()) return s;
  if (from.drive != to.drive) return m.Fail(kNotSameDevice);
  if (from.form.empty() || from.wildcard || from.host_name.empty()) return m.Fail(kFileNotFound);
  if (to.form.empty() || to.wildcard) return m.Fail(kPathNotFound);
  // DOS never renames onto an existing name, whatever its case on the host.
  if (!to.host_name.empty()) return m.Fail(kAccessDenied);
  std::string src = from.host_path();
  std::string dst = JoinHost(to.folder, to.form);
  int err = RenameNoReplace(src, dst);
  if (err != 0) {
    if (err == EEXIST) return m.Fail(kAccessDenied);
    if (err == ENOENT) {
      struct stat st;
      return m.Fail(::lstat(src.c_str(), &st) != 0 ? kFileNotFound : kPathNotFound);
    }
    return m.FailErrno(err);
  }
  m.cache.Removed(from.folder, from.host_name);
  m.cache.Added(to.folder, to.form);
  return Status::Ok();
}

namespace {

// Fills the transfer area with the next match after `after` (empty: the
// first). False when there is none. `first` is the search's own path as
// the call just resolved it, whose stamp and lstat serve again.
bool NextMatch(DirCache& cache, Search& s, FindArea& area, const Resolved* first = nullptr) {
  const DirStamp* stamp = first && first->stamp ? &*first->stamp : nullptr;
  const DirCache::Listing* listing = cache.Get(s.folder, stamp);
  if (!listing) return false;
  // Every match begins with the pattern's text before its first wildcard or
  // dot, so only that stretch of the sorted listing is looked at: a search
  // for one name in a folder of 100,000 costs a lookup, not a scan.
  const std::string prefix = s.pattern.substr(0, s.pattern.find_first_of("*?."));
  auto it = s.last.empty() || s.last < prefix ? listing->lower_bound(prefix)
                                               : listing->upper_bound(s.last);
  for (; it != listing->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string& form = it->first;
    if (!MatchDosPattern(s.pattern, form)) continue;
    const std::string& host = DirCache::Chosen(form, it->second);
    struct stat st;
    if (first && !first->host_name.empty() && host == first->host_name) {
      st = first->entry;
    } else if (::lstat(JoinHost(s.folder, host).c_str(), &st) != 0) {
      continue;
    }
    bool dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(dir && (s.attribute & kAttrDirectory))) continue;
    area.name = form;
    area.attribute = static_cast<uint8_t>((dir ? kAttrDirectory : kAttrArchive) |
                                          (ReadOnlyMode(st.st_mode) ? kAttrReadOnly : 0));
    area.size = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
    PackHostTime(st.st_mtim, area.time, area.date);
    s.last = form;
    return true;
  }
  return false;
}

constexpr size_t kMaxSearches = 64;

}  // namespace

Status HostDos::find_first(const std::string& filespec, uint8_t attribute, FindArea& area) {
  Impl& m = *impl_;
  Resolved r;
  Status s = m.Resolve(filespec, r);
  if (!s.ok()) return s;
  if (r.form.empty()) return m.Fail(kFileNotFound);
  Search search{r.folder, r.form, {}, attribute};
  if (!NextMatch(m.cache, search, area, &r)) {
    // A folder whose stamp was just read is there.
    struct stat st;
    if (!r.stamp && ::stat(r.folder.c_str(), &st) != 0) return m.Fail(kPathNotFound);
    return m.Fail(kFileNotFound);
  }
  if (m.searches.size() >= kMaxSearches) m.searches.erase(m.searches.begin());
  uint64_t id = m.next_search++;
  m.searches[id] = search;
  area.search = id;
  return Status::Ok();
}

Status HostDos::find_next(FindArea& area) {
  Impl& m = *impl_;
  auto it = m.searches.find(area.search);
  if (it == m.searches.end()) return m.Fail(kNoMoreFiles);
  if (!NextMatch(m.cache, it->second, area)) {
    m.searches.erase(it);
    return m.Fail(kNoMoreFiles);
  }
  return Status::Ok();
}

Status HostDos::device_info(Handle handle, uint16_t& info) {
  Impl& m = *impl_;
  int fd = -1;
  char drive = m.current;
  if (handle <= kStdPrn) {
    if (handle == 3 || m.std_closed[handle]) return m.Fail(kInvalidHandle);
    if (handle == kStdPrn) {
      if (!m.printer) return m.Fail(kInvalidHandle);
      info = kDevIsDevice;
      return Status::Ok();
    }
    if (handle == kStdOut && m.console) {
      info = kDevIsDevice | kDevConsoleOut;
      return Status::Ok();
    }
    fd = handle;
  } else if (OpenFile* f = m.File(handle)) {
    // Create and open take regular files only, and what an open handle
    // refers to never changes: no need to look again.
    info = static_cast<uint16_t>((f->drive - 'A') & 0x3F);
    return Status::Ok();
  } else {
    return m.Fail(kInvalidHandle);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return m.FailErrno(errno);
  if (S_ISREG(st.st_mode)) {
    info = static_cast<uint16_t>((drive - 'A') & 0x3F);
    return Status::Ok();
  }
  info = kDevIsDevice;
  if (S_ISCHR(st.st_mode)) {
    struct stat null_st;
    if (::stat("/dev/null", &null_st) == 0 && S_ISCHR(null_st.st_mode) && null_st.st_rdev == st.st_rdev) {
      info |= kDevNull;
    } else if (handle == kStdIn && ::isatty(fd)) {
      info |= kDevConsoleIn;
    }
  }
  return Status::Ok();
}

uint16_t HostDos::extended_error() { return impl_->last_error; }

Status HostDos::get_file_time(Handle handle, uint16_t& time, uint16_t& date) {
  Impl& m = *impl_;
  OpenFile* f = m.File(handle);
  if (!f) return m.Fail(kInvalidHandle);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return m.FailErrno(errno);
  PackHostTime(st.st_mtim, time, date);
  m.last_get = {true, handle, time, date, st.st_mtim};
  return Status::Ok();
}

Status HostDos::set_file_time(Handle handle, uint16_t time, uint16_t date) {
  Impl& m = *impl_;
  OpenFile* f = m.File(handle);
  if (!f) return m.Fail(kInvalidHandle);
  timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  if (m.last_get.valid && m.last_get.handle != handle && m.last_get.time == time &&
      m.last_get.date == date) {
    // The words of another handle's file: give this one its exact stamp.
    ts[1] = m.last_get.mtime;
  } else if (!UnpackHostTime(time, date, ts[1])) {
    return m.Fail(kInvalidFunction);
  }
  if (::futimens(f->fd, ts) != 0) return m.FailErrno(errno);
  return Status::Ok();
}

void HostDos::reset_disk() {
  // The machine keeps no buffers of its own; the host's are flushed by
  // commit where it matters.
}

Status HostDos::commit(Handle handle) {
  Impl& m = *impl_;
  OpenFile* f = m.File(handle);
  if (!f) return m.Fail(kInvalidHandle);
  if (::fsync(f->fd) != 0) return m.FailErrno(errno);
  // The folder too, so that the new entry survives a crash.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", f->fd);
  char target[PATH_MAX];
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n > 0) {
    std::string path(target, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      int rc = ::fsync(dfd);
      int err = errno;
      ::close(dfd);
      if (rc != 0 && err != EINVAL) return m.FailErrno(err);
    }
  }
  return Status::Ok();
}

Status HostDos::same_folder(const std::string& a, const std::string& b, bool& same) {
  Impl& m = *impl_;
  std::string fa, fb;
  char da = 0, db = 0;
  Status s = m.ResolveFolder(a, fa, da);
  if (!s.ok()) return s;
  s = m.ResolveFolder(b, fb, db);
  if (!s.ok()) return s;
  struct stat sa, sb;
  if (::stat(fa.c_str(), &sa) != 0) return m.FailErrno(errno);
  if (::stat(fb.c_str(), &sb) != 0) return m.FailErrno(errno);
  same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return Status::Ok();
}

Date HostDos::get_date() { return HostToday(); }
Time HostDos::get_time() { return HostNow(); }
std::vector<std::string> HostDos::environment() { return impl_->config.environment; }
std::string HostDos::command_tail() { return impl_->config.command_tail; }

}  // namespace dos::host
