// Exactly once when a copy is taken at once. A copy is tied to its source by
// a pending record beside its body in the destination, durable before the
// copy is published: the body under a hidden name H, the record M naming
// the source (its host path, device, inode, length and times) and H. M is
// an empty file that carries all of it in its name, so that the folder's
// flush makes it durable with no write and no flush of its own (a record
// too long for a name is written in the file and flushed, as older runs
// wrote every record). M is made, H flushed, the folder flushed (one
// commit for both names), H published by a rename that never replaces, the
// folder flushed, the source deleted after its identity check, and M
// removed once the source's folder is flushed (one flush for a batch of
// deletes). A later run that holds the folder settles each M a gone run
// left: H still there means it was never published (both go); H gone means
// it was, so the source goes if it is still the file copied, and then M.
// The source's own name is never touched before its delete, so its lease,
// its change time and its producers stay as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "dos/hidden_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_time.h"
#include "dos/pending_record.h"

namespace dos::host {
namespace {

// Flushes a folder's entries; a folder that cannot be flushed on its own
// (EINVAL) keeps them with its files.
int FlushEntries(int fd) {
  if (Calls().fsync(fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

// A file's identity, length and times as a record keeps them.
FileIdentity IdentityOfStat(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size), Nanos(st.st_mtim), Nanos(st.st_ctim)};
}

bool ReadAll(int fd, std::string& text) {
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = Calls().pread(fd, buffer, sizeof buffer, at);
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
    if (text.size() > 65536) return false;
  }
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n =
        Calls().pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The machine's note of a record, open and locked as `fd`, for the source
// whose stat is `source`.
HostDos::Pending PendingOf(int fd, HeldFolder& folder, const std::string& name,
                           const struct stat& source) {
  HostDos::Pending record;
  record.fd = fd;
  record.folder = &folder;
  record.name = name;
  record.dev = static_cast<uint64_t>(source.st_dev);
  record.ino = static_cast<uint64_t>(source.st_ino);
  return record;
}

}  // namespace

Status HostDos::WritePending(NewFile& file, const HostFile& source, const struct stat& st) {
  const Body& body = bodies[static_cast<int>(file.body)];
  PendingRecord record;
  record.body = body.hidden;
  record.name = file.name;
  record.source = JoinHost(source.folder->path, source.name);
  record.source_identity = IdentityOfStat(st);
  record.copy_device = body.dev;
  record.copy_inode = body.ino;
  if (body.ino == 0) {
    struct stat copy;
    if (Calls().fstat(body.fd, &copy) != 0) return FailErrno(errno);
    record.copy_device = static_cast<uint64_t>(copy.st_dev);
    record.copy_inode = static_cast<uint64_t>(copy.st_ino);
  }
  HeldFolder& folder = *body.folder;
  const uint64_t n = ++hidden_count;
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  // The record in the name of an empty file where it fits one and the
  // folder takes the name; else in the file, written and flushed.
  std::string name = PendingRecordName(run, n, body.number, record);
  int fd = -1;
  if (!name.empty()) {
    fd = OpenAt(folder.fd, name.c_str(), kFlags, 0600);
    if (fd < 0 && (errno == ENAMETOOLONG || errno == EINVAL || errno == EILSEQ)) name.clear();
  }
  const bool written = name.empty();
  if (written) {
    name = PendingName(run, n);
    fd = OpenAt(folder.fd, name.c_str(), kFlags, 0600);
  }
  if (fd < 0) return FailErrno(errno);
  // Locked for the run's life: a run of another host or PID namespace
  // leaves a live record alone.
  LockBody(fd);
  if (written && (!WriteAll(fd, EncodePendingRecord(record)) || Calls().fsync(fd) != 0)) {
    const int err = errno ? errno : EIO;
    Calls().unlinkat(folder.fd, name.c_str(), 0);
    ::close(fd);
    return FailErrno(err);
  }
  pending.push_back(PendingOf(fd, folder, name, st));
  return Status::Ok();
}

void HostDos::DropPending(uint64_t dev, uint64_t ino) {
  std::erase_if(pending, [&](const Pending& p) {
    if (p.source_gone || p.dev != dev || p.ino != ino) return false;
    Calls().unlinkat(p.folder->fd, p.name.c_str(), 0);
    ::close(p.fd);
    return true;
  });
}

void HostDos::FileDeleted(uint64_t dev, uint64_t ino, HeldFolder& folder) {
  // The copy of an earlier delivery deleted by this run (the name probe
  // takes an empty file for a free name) is a delivery undone: its record
  // goes, and its source is copied afresh.
  std::erase_if(pending, [&](const Pending& p) {
    if (!p.delivered || p.source_gone || p.copy_dev != dev || p.copy_ino != ino) return false;
    Calls().unlinkat(p.folder->fd, p.name.c_str(), 0);
    ::close(p.fd);
    return true;
  });
  SourceDeleted(dev, ino, folder);
}

namespace {

// The deleted sources whose records wait for one flush of their folders.
// A record stays until then, so a stop meanwhile leaves it to the next run,
// which finds its source gone (or back after a power cut, and delivered).
constexpr size_t kDeletedBatch = 32;

}  // namespace

void HostDos::SourceDeleted(uint64_t dev, uint64_t ino, HeldFolder& source_folder) {
  size_t waiting = 0;
  for (Pending& p : pending) {
    if (!p.source_gone && p.dev == dev && p.ino == ino) p.source_gone = &source_folder;
    if (p.source_gone) ++waiting;
  }
  if (waiting >= kDeletedBatch) FlushDeleted();
}

void HostDos::FlushDeleted() {
  std::vector<const HeldFolder*> flushed;
  std::vector<const HeldFolder*> failed;
  const auto among = [](const std::vector<const HeldFolder*>& list, const HeldFolder* f) {
    return std::find(list.begin(), list.end(), f) != list.end();
  };
  std::erase_if(pending, [&](const Pending& p) {
    const HeldFolder* folder = p.source_gone;
    if (!folder || among(failed, folder)) return false;
    // The deletes are durable before the word that they are due goes; a
    // record left by a failed flush waits for the next, or the next run.
    if (!among(flushed, folder)) {
      if (FlushEntries(folder->fd) != 0) {
        failed.push_back(folder);
        return false;
      }
      flushed.push_back(folder);
    }
    Calls().unlinkat(p.folder->fd, p.name.c_str(), 0);
    ::close(p.fd);
    return true;
  });
}

void HostDos::SettlePending(HeldFolder& folder) {
  for (const std::string& name : LeftBehind(folder, &PendingNameRun)) {
    const int record =
        OpenAt(folder.fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (record < 0) continue;
    // Carried in its name, or written in the file (by older runs, or where
    // the name would not fit).
    PendingRecord written;
    const bool in_name = ParsePendingRecordName(name, written);
    std::string text;
    if (LockedByOther(record) || (!in_name && !ReadAll(record, text))) {
      ::close(record);
      continue;
    }
    if (!in_name) written = ParsePendingRecord(text);
    const std::string& body = written.body;
    struct stat st;
    bool settled = true;
    bool published = false;
    if (!body.empty() && Calls().fstatat(folder.fd, body.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // The body still there under its hidden name: never published, unless
      // a publish by a link and an unlink stopped between the two, so that
      // another name holds the same file: the mail's name, or the name a
      // consumer took it away under (a second link). Its hidden name goes
      // either way. A consumer that deleted the mail at once leaves nothing
      // to tell by: that one the next pass delivers again.
      struct stat mail;
      const std::string& named = written.name;
      published = st.st_nlink > 1 ||
                  (!named.empty() &&
                   Calls().fstatat(folder.fd, named.c_str(), &mail, AT_SYMLINK_NOFOLLOW) == 0 &&
                   mail.st_dev == st.st_dev && mail.st_ino == st.st_ino);
      Calls().unlinkat(folder.fd, body.c_str(), 0);
    } else if (!body.empty() && errno == ENOENT) {
      published = true;
    } else if (!body.empty()) {
      settled = false;  // the body could not be looked at: ask again next time
    }
    if (published) {
      // Published: if the source is still the file copied, this run takes
      // the record over and its copy sees the earlier delivery, so that the
      // source goes as a move (logged and shown), never copied twice.
      const std::string& source = written.source;
      if (!source.empty() &&
          Calls().fstatat(AT_FDCWD, source.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          written.source_identity && IdentityOfStat(st) == *written.source_identity) {
        Pending taken = PendingOf(record, folder, name, st);
        taken.identity = *written.source_identity;
        taken.delivered = true;
        taken.copy_dev = written.copy_device;
        taken.copy_ino = written.copy_inode;
        pending.push_back(taken);
        continue;  // the record stays, held by this run, until the source goes
      }
    }
    if (settled) Calls().unlinkat(folder.fd, name.c_str(), 0);
    ::close(record);
  }
}

Status HostDos::delivered_before(const std::string& path, bool& delivered) {
  HostDos& machine = *this;
  machine.Begin("check", path);
  delivered = false;
  Place place;
  if (const uint16_t code = machine.paths.Resolve(path, place)) return machine.Fail(code);
  if (place.host_name.empty() || place.wildcard || !S_ISREG(place.entry.st_mode)) {
    return Status::Ok();
  }
  const FileIdentity now = IdentityOfStat(place.entry);
  for (const Pending& record : machine.pending) {
    if (record.delivered && !record.source_gone && record.identity == now) delivered = true;
  }
  return Status::Ok();
}

Status HostDos::commit_copy(Handle copy, Handle source) {
  HostDos& machine = *this;
  machine.Begin("write out", copy);
  HostFile* file = machine.files.Find(copy);
  const HostFile* from = machine.files.Find(source);
  if (!file || !from) return machine.Fail(kInvalidHandle);
  if (!file->made || file->made->published || !file->made->named_body || from->made) {
    return commit(copy);
  }
  NewFile& copy_file = *file->made;
  // Bytes that never reached the copy refuse it here, before a record of it
  // is made.
  if (const Status out = machine.WrittenOut(copy_file); !out.ok()) return out;
  if (const Status body = machine.MakeBody(copy_file); !body.ok()) return body;
  struct stat st;
  if (Calls().fstat(from->fd, &st) != 0) return machine.FailErrno(errno);
  // The record before the body's flush: on a journalled file system the
  // one commit of that flush takes both, and the folder's flush after it
  // finds little left to do.
  if (const Status recorded = machine.WritePending(copy_file, *from, st); !recorded.ok())
    return recorded;
  const auto give_up = [&](int err) {
    machine.DropPending(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    return machine.FailErrno(err);
  };
  if (Calls().fsync(static_cast<int>(copy_file.body)) != 0) return give_up(errno);
  HeldFolder* folder = machine.bodies[static_cast<int>(copy_file.body)].folder;
  // The body and the record reach the disk in one commit of the folder.
  if (const int err = FlushEntries(folder->fd)) return give_up(err);
  if (const Status published = machine.Publish(copy_file); !published.ok()) {
    machine.DropPending(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    return published;
  }
  folder = machine.bodies[static_cast<int>(copy_file.body)].folder;
  if (const int err = FlushEntries(folder->fd)) return machine.FailErrno(err);
  return Status::Ok();
}

}  // namespace dos::host
