// The DOS calls of DriveDos (drive_dos.h), written once: each checks what
// DOS checks, keeps the handles, file pointers, made files and searches, and
// asks the host only for what lies on its disks. Included by the one file of
// a host that instantiates the machine.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "dos/dir_runner.h"
#include "dos/dos_wildcard.h"
#include "dos/drive_bodies.h"
#include "dos/drive_dos.h"

namespace dos {
namespace drive {

inline char DriveLetter(uint8_t drive, char current) {
  return drive == 0 ? current : static_cast<char>('A' + drive - 1);
}

// The text of a search pattern before its first wildcard or dot, which
// every match begins with. One pass over the pattern: a search for any of
// three bytes looks through the set for each byte.
inline std::string_view PatternPrefix(std::string_view pattern) {
  size_t end = 0;
  while (end < pattern.size() && pattern[end] != '*' && pattern[end] != '?' &&
         pattern[end] != '.') {
    ++end;
  }
  return pattern.substr(0, end);
}

}  // namespace drive

// ---- The record of a failure ----

template <class Host, class Types>
void DriveDos<Host, Types>::Begin(const char* verb, std::string_view path, bool anew,
                                  std::string_view to) {
  host().BeginCall();
  failure_record.Begin(verb, path, anew, to);
}

template <class Host, class Types>
void DriveDos<Host, Types>::Begin(const char* verb, Handle handle, bool anew) {
  BeginTransfer(verb, handle, anew);
  if (cache.behind.file) {
    if (File* file = files.Find(handle); file && file->made) (void)WrittenOut(*file->made);
  }
}

template <class Host, class Types>
void DriveDos<Host, Types>::BeginTransfer(const char* verb, Handle handle, bool anew) {
  host().BeginCall();
  failure_record.Begin(verb, handle, anew);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::Fail(uint16_t code, uint16_t extended) {
  if (code == kFileNotFound || code == kPathNotFound) {
    // A name or folder the host could not look at: its own error.
    if (const std::optional<Status> looked = host().LookFailed(code)) return *looked;
  }
  last_error = extended ? extended : code;
  if (const char* fixed = FixedReasonOfCode(code, extended, Host::kCodeTexts)) {
    failure_record.RecordFixed(fixed, *this);
  } else {
    Record(ReasonOfCode(code, extended, Host::kCodeTexts));
  }
  return Status::Fail(code);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::FailMapped(const MappedError& mapped, std::string_view reason) {
  if (mapped.sharing) return SharingViolation();
  last_error = mapped.extended;
  Record(reason);
  return mapped.status;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::CloseFailed(const MappedError& mapped, std::string_view reason) {
  last_error = mapped.extended;
  Record(reason);
  return mapped.short_write ? Status::Critical(kCritWriteFault) : mapped.status;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::StdWriteFailed(const MappedError& mapped, size_t done) {
  if (mapped.short_write || done) return Status::Ok();
  last_error = mapped.extended;
  Status status = mapped.status;
  status.device = DeviceKind::kCharacter;
  return status;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::SharingViolation() {
  last_error = kExtSharingViolation;
  Record(Host::kSharingReason);
  return Status::Critical(kCritGeneralFailure);
}

template <class Host, class Types>
void DriveDos<Host, Types>::DriveFailed(char letter, std::string host_path, std::string reason) {
  failure_record.Set(
      Cause{"use drive", std::string(1, letter), std::move(host_path), {}, {}, std::move(reason)});
}

template <class Host, class Types>
bool DriveDos<Host, Types>::PathsOf(Handle handle, std::string& dos_path, std::string& host_path) {
  const File* file = files.Find(handle);
  if (!file) return false;
  dos_path = file->path();
  host_path = host().HostPathOf(*file);
  return true;
}

// ---- Made files ----

template <class Host, class Types>
NewFile* DriveDos<Host, Types>::MadeAt(const Place& place) {
  if (place.form.empty() || place.wildcard) return nullptr;
  return made.Find(host().FolderToken(place.folder), place.form);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::Publish(NewFile& file) {
  if (file.published) return Status::Ok();
  // Never with fewer bytes than the program wrote.
  if (const Status out = WrittenOut(file); !out.ok()) return out;
  if (const Status body = host().MakeBody(file); !body.ok()) return body;
  if (const Status named = host().PublishBody(file); !named.ok()) return named;
  made.Published(file);
  return Status::Ok();
}

template <class Host, class Types>
void DriveDos<Host, Types>::Discard(NewFile& file) {
  DropCached(file);
  if (file.has_body()) host().DropBody(file);
  made.Forget(file);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::PublishAll() {
  return PublishEach(
      made, [this](NewFile& file) { return Publish(file); },
      [this](NewFile& file) { Discard(file); });
}

// ---- The disk cache ----

template <class Host, class Types>
Status DriveDos<Host, Types>::WriteOut(NewFile& file, bool& full) {
  full = false;
  DiskCache::Behind& behind = cache.behind;
  if (behind.file != &file) return file.lost_bytes ? Lost(file) : Status::Ok();
  const uint64_t start = behind.start;
  const size_t length = behind.length;
  behind.file = nullptr;
  behind.length = 0;
  File* via = files.Find(behind.via);
  size_t done = 0;
  const Status status =
      via ? host().WriteAt(*via, start, behind.bytes.get(), length, done) : Fail(kInvalidHandle);
  if (status.ok() && done == length) {
    // A file of many windows: the host may write each to the disk while the
    // next is gathered.
    if (length >= DiskCache::kBlock / 2) host().WrittenBehind(*via, start, length);
    return status;
  }
  file.lost_bytes = true;
  file.lost = status;
  file.lost_reason = failure_record.last().reason;
  full = status.ok();
  return status;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::WrittenOut(NewFile& file) {
  if (!file.lost_bytes && cache.behind.file != &file) return Status::Ok();
  bool full = false;
  const Status out = WriteOut(file, full);
  if (!full) return out;
  last_error = 19 + kCritWriteFault;
  return Status::Critical(kCritWriteFault);
}

template <class Host, class Types>
void DriveDos<Host, Types>::WriteOutAll() {
  if (cache.behind.file) (void)WrittenOut(*cache.behind.file);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::Lost(NewFile& file) {
  Record("bytes written to the file before could not be written out: " + file.lost_reason);
  if (file.lost.ok()) {
    last_error = 19 + kCritWriteFault;
    return Status::Critical(kCritWriteFault);
  }
  last_error = file.lost.critical ? 19 + file.lost.critical_code : file.lost.code;
  return file.lost;
}

template <class Host, class Types>
void DriveDos<Host, Types>::DropCached(NewFile& file) {
  if (cache.behind.file == &file) {
    cache.behind.file = nullptr;
    cache.behind.length = 0;
  }
  for (auto& [handle, open] : files) {
    if (open.made == &file) cache.DropAhead(handle);
  }
}

template <class Host, class Types>
Status DriveDos<Host, Types>::ReadyToWrite(File& file) {
  if (file.made) return MakeBody(*file.made);
  if (file.writable) return Status::Ok();
  return host().ReopenToWrite(file);
}

template <class Host, class Types>
void DriveDos<Host, Types>::ForgetAheadOf(Handle handle, const File& file) {
  for (DiskCache::Ahead& ahead : cache.ahead) {
    if (!ahead.handle) continue;
    // A made file not yet published has no name on the host: only handles
    // on it can read it. Any other file may be open under more handles.
    if (file.made && !file.made->published && ahead.handle != handle) {
      const File* other = files.Find(ahead.handle);
      if (other && other->made != file.made) continue;
    }
    ahead.handle = 0;
  }
}

template <class Host, class Types>
Status DriveDos<Host, Types>::ReadAhead(Handle handle, File& file, char* bytes, size_t count,
                                        size_t& done) {
  DiskCache::Ahead& ahead = cache.AheadFor(handle);
  const uint64_t at = file.position;
  if (ahead.handle == handle && ahead.Holds(at)) {
    done = std::min<uint64_t>(count, ahead.start + ahead.length - at);
    std::memcpy(bytes, ahead.bytes.get() + (at - ahead.start), done);
    ahead.used = ++cache.reads;
    // The rest from the host, as a read of the whole would have had it
    // (an error after the first byte makes the read short).
    if (done < count) return host().ReadAt(file, at, bytes, count, done);
    return Status::Ok();
  }
  // As many reads of this size as fit the window, in one host read; one as
  // large as half the window goes straight to the host.
  const size_t reads = DiskCache::kBlock / std::max<size_t>(count, 1);
  if (reads < 2) return host().ReadAt(file, at, bytes, count, done);
  if (!ahead.bytes) ahead.bytes = std::make_unique_for_overwrite<char[]>(DiskCache::kBlock);
  ahead.handle = 0;
  size_t got = 0;
  // A host that reads into two places at once brings this read's bytes
  // straight into the caller's buffer, and only those after it into the
  // window (a small file's second read is then its only copy out of it).
  if constexpr (requires(Host & h, char* p, size_t n, size_t& d) {
                  h.ReadAtSplit(file, at, p, n, p, n, d);
                }) {
    const Status status =
        host().ReadAtSplit(file, at, bytes, count, ahead.bytes.get(), (reads - 1) * count, got);
    if (!status.ok()) return status;
    if (got > count) {
      ahead.handle = handle;
      ahead.start = at + count;
      ahead.length = got - count;
    }
    ahead.used = ++cache.reads;
    done = std::min(count, got);
    if (done > 0 && done < count) return host().ReadAt(file, at, bytes, count, done);
    return Status::Ok();
  }
  const Status status = host().ReadAt(file, at, ahead.bytes.get(), reads * count, got, false);
  if (!status.ok()) return status;
  ahead.handle = handle;
  ahead.start = at;
  ahead.length = got;
  ahead.used = ++cache.reads;
  done = std::min(count, got);
  std::memcpy(bytes, ahead.bytes.get(), done);
  // A host read that gave less than this read needs (the end, or a host
  // that gives little at a time): the rest is asked for as before.
  if (done > 0 && done < count) return host().ReadAt(file, at, bytes, count, done);
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::WriteBehind(Handle handle, File& file, const char* bytes,
                                          size_t count, size_t& done) {
  DiskCache::Behind& behind = cache.behind;
  // Only a made file not yet published is written behind: nobody sees its
  // bytes before they are written out, so a stop loses nothing by it.
  NewFile* own = file.made && !file.made->published ? file.made : nullptr;
  if (own && behind.file == own) {
    if (file.position == behind.end() && behind.length + count <= DiskCache::kBlock) {
      std::memcpy(behind.bytes.get() + behind.length, bytes, count);
      behind.length += count;
      behind.via = handle;
      done = count;
      return Status::Ok();
    }
    // What was gathered goes out first; a medium that takes only part of
    // it makes this write short, with nothing of its own written.
    bool full = false;
    if (const Status out = WriteOut(*own, full); !out.ok() || full) return out;
  }
  // A window is begun only where the medium has room for all of it, so
  // that a medium nearly full shows at the very write that meets its end.
  if (own && !behind.file && count < DiskCache::kBlock &&
      host().RoomFor(file, file.position + DiskCache::kBlock)) {
    if (!behind.bytes) behind.bytes = std::make_unique_for_overwrite<char[]>(DiskCache::kBlock);
    std::memcpy(behind.bytes.get(), bytes, count);
    behind.file = own;
    behind.via = handle;
    behind.start = file.position;
    behind.length = count;
    done = count;
    return Status::Ok();
  }
  return host().WriteAt(file, file.position, bytes, count, done);
}

template <class Host, class Types>
void DriveDos<Host, Types>::End() {
  WriteOutAll();
  for (auto& [handle, file] : files) {
    if (!file.made) host().CloseQuietly(file);
  }
  files.Clear();
  PublishAll();
  DropBodies();
}

template <class Host, class Types>
Handle DriveDos<Host, Types>::OpenMade(NewFile& file, const Place& place, uint8_t access) {
  // The handle names its file by the made file's own path.
  File open;
  open.folder = place.folder;
  open.name = host().HostNameOf(place.form);
  open.writable = true;
  open.made = &file;
  open.access = access;
  open.drive = place.drive;
  return files.Add(std::move(open));
}

template <class Host, class Types>
Handle DriveDos<Host, Types>::AddOpened(File open, const Place& place, uint8_t access,
                                        const std::string& path) {
  open.folder = place.folder;
  open.name = place.host_name;
  open.access = access;
  open.drive = place.drive;
  open.dos_path = path;
  return files.Add(std::move(open));
}

// ---- Drives and folders ----

template <class Host, class Types>
uint8_t DriveDos<Host, Types>::current_drive() {
  return static_cast<uint8_t>(host().paths.current_drive() - 'A');
}

template <class Host, class Types>
FreeSpace DriveDos<Host, Types>::free_space(uint8_t drive) {
  const char letter = drive::DriveLetter(drive, host().paths.current_drive());
  if (drive > 26 || !host().paths.HasDrive(letter)) {
    DriveFailed(letter, {}, host().NoDriveReason(letter));
    return FreeSpace{};
  }
  // The figures are read once per drive (a letter from A to Z); a drive
  // whose folder cannot be read is asked again next time.
  std::optional<FreeSpace>* known =
      letter >= 'A' && letter <= 'Z' ? &space[static_cast<size_t>(letter - 'A')] : nullptr;
  if (known && *known) return **known;
  uint64_t available = 0;
  uint64_t total = 0;
  if (!host().DiskSpace(letter, available, total)) return FreeSpace{};
  // Clusters of 32 KiB, counted up to what a 16-bit word holds.
  constexpr uint64_t kCluster = 64 * 512;
  FreeSpace figures;
  figures.sectors_per_cluster = 64;
  figures.bytes_per_sector = 512;
  figures.free_clusters = static_cast<uint16_t>(std::min<uint64_t>(available / kCluster, 0xFFFE));
  figures.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total / kCluster, 0xFFFE));
  if (known) *known = figures;
  return figures;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::current_directory(uint8_t drive, std::string& dir) {
  dir.clear();
  const char letter = drive::DriveLetter(drive, host().paths.current_drive());
  if (drive > 26 || !host().paths.HasDrive(letter)) return Fail(kInvalidDrive);
  if (letter != host().paths.current_drive()) return Status::Ok();
  if (!host().paths.CurrentDirectory(dir)) {
    dir.clear();
    return host().CurrentDirectoryUnknown();
  }
  return Status::Ok();
}

// ---- Files ----

template <class Host, class Types>
Status DriveDos<Host, Types>::create(const std::string& path, uint8_t attribute, Handle& handle) {
  return Create(path, attribute, false, handle);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::create_new(const std::string& path, uint8_t attribute,
                                         Handle& handle) {
  return Create(path, attribute, true, handle);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::Create(const std::string& path, uint8_t attribute, bool only_new,
                                     Handle& handle) {
  Begin("create", path);
  Place place;
  if (const uint16_t code = host().paths.ResolveFolderOf(path, place)) return Fail(code);
  if (place.form.empty() || place.wildcard) return Fail(kPathNotFound);

  // A file the machine made and holds back is cut to nothing and opened
  // again.
  if (NewFile* file = MadeAt(place)) {
    if (only_new) return Fail(kFileExists);
    if (file->has_body()) {
      // What was written before the cut goes with it.
      DropCached(*file);
      if (const Status cut = host().CutBody(*file); !cut.ok()) return cut;
      file->lost_bytes = false;
      file->lost = Status::Ok();
    }
    NewFiles::Opened(*file);
    handle = OpenMade(*file, place, kReadWrite);
    return Status::Ok();
  }
  if (const uint16_t code = host().paths.LookUp(place)) return Fail(code);

  // A file that stands there is cut to nothing in place, never through a
  // link under its name.
  if (!place.host_name.empty()) {
    if (only_new) return Fail(kFileExists);
    if (host().KindOf(place) != DriveEntry::kFile || host().ReadOnly(place)) {
      return Fail(kAccessDenied);
    }
    File open;
    bool gone = false;
    // Whatever was read ahead of it through another handle goes with the cut.
    cache.DropAllAhead();
    const Status cut = host().CutExisting(place, open, gone);
    // A name gone meanwhile is made anew.
    if (!gone) {
      if (!cut.ok()) return cut;
      handle = AddOpened(std::move(open), place, kReadWrite, path);
      return Status::Ok();
    }
  }

  // A new file: invisible on the host until it is whole. The first in a
  // folder shows that the folder takes new files at all.
  if (const Status can = host().PrepareFolder(place); !can.ok()) return can;
  NewFile& file =
      made.Create(host().FolderToken(place.folder), place.form, path, attribute, clock.NowNs());
  file.named_body = only_new;
  handle = OpenMade(file, place, kReadWrite);
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::open(const std::string& path, uint8_t access, Handle& handle) {
  Begin("open", path);
  if ((access & 0x07) > kReadWrite) return Fail(kInvalidAccessCode);
  access &= 0x07;
  Place place;
  if (const uint16_t code = host().paths.ResolveFolderOf(path, place)) return Fail(code);
  if (NewFile* file = MadeAt(place)) {
    if (access != kRead && (file->attribute & kAttrReadOnly)) return Fail(kAccessDenied);
    NewFiles::Opened(*file);
    handle = OpenMade(*file, place, access);
    return Status::Ok();
  }
  if (const uint16_t code = host().paths.LookUp(place)) return Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return Fail(kFileNotFound);
  }
  // Never written through a link: an open that may write takes the name
  // itself or nothing. Read-only is kept by the machine itself: root is not
  // held back by the permission bits.
  if (access != kRead && (host().IsLink(place) || host().ReadOnly(place))) {
    return Fail(kAccessDenied);
  }
  File open;
  if (const Status opened = host().OpenExisting(place, access, open); !opened.ok()) return opened;
  handle = AddOpened(std::move(open), place, access, path);
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::close(Handle handle) {
  BeginTransfer("close", handle, false);
  if (handle <= kStdPrn) {
    if (!std_handles.Close(handle)) return Fail(kInvalidHandle);
    return Status::Ok();
  }
  File* open_file = files.Find(handle);
  if (!open_file) return Fail(kInvalidHandle);
  cache.DropAhead(handle);
  // The gathered bytes go out through this handle while it is open, unless
  // the file goes with it (deleted, its last handle).
  Status out = Status::Ok();
  if (NewFile* m = open_file->made) {
    if (m->removed && m->handles == 1) {
      DropCached(*m);
    } else {
      out = WrittenOut(*m);
    }
  }
  // The record of a failure names the file by its path, not the handle,
  // which goes now. A handle on a made file holds nothing the close needs
  // but the made file.
  NewFile* made_file = open_file->made;
  if (!made_file) {
    File file = std::move(*open_file);
    failure_record.NameByPath(file.path());
    files.Erase(handle);
    return host().CloseFile(file);
  }
  failure_record.NameByPath(made_file->path);
  files.Erase(handle);
  NewFile& closed = *made_file;
  const uint64_t size =
      closed.has_body() && NewFiles::SizeDecides(closed) ? host().BodySize(closed) : 0;
  const NewFiles::Then then = made.Closed(closed, size);
  // Bytes lost: the file is never published, and goes with its last handle.
  if (!out.ok()) {
    if (then != NewFiles::Then::kKeep || closed.handles == 0) Discard(closed);
    return out;
  }
  switch (then) {
    case NewFiles::Then::kKeep:
      return Status::Ok();
    case NewFiles::Then::kForget:
      Discard(closed);
      return Status::Ok();
    case NewFiles::Then::kPublish: {
      const Status published = Publish(closed);
      Discard(closed);
      return published;
    }
  }
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::discard(Handle handle) {
  // A made file not yet published loses its name for the program first, so
  // that the close forgets it and its body instead of publishing it (the
  // record stays while this handle is open).
  File* open_file = files.Find(handle);
  if (open_file && open_file->made && !open_file->made->published) {
    made.Removed(*open_file->made);
  }
  return close(handle);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::read(Handle handle, void* buffer, size_t count, size_t& done) {
  if (handle > kStdPrn) BeginTransfer("read", handle);
  done = 0;
  char* bytes = static_cast<char*>(buffer);
  if (handle <= kStdErr && std_handles.Open(handle)) {
    return host().StdRead(handle, bytes, count, done);
  }
  File* file = files.Find(handle);
  if (!file) {
    return Fail(handle == kStdPrn && std_handles.Open(kStdPrn) ? kAccessDenied : kInvalidHandle);
  }
  if (file->access == kWrite) return Fail(kAccessDenied);
  if (file->bodiless()) return Status::Ok();  // a made file with no byte yet
  // Every read asks whether another process has begun to write the file,
  // whether the bytes were read ahead or not.
  if (const Status can = host().ReadCheck(*file); !can.ok()) return can;
  // A made file is read with what was written to it.
  if (file->made) {
    if (const Status out = WrittenOut(*file->made); !out.ok()) return out;
  }
  const Status status = ReadAhead(handle, *file, bytes, count, done);
  file->position += done;
  return status;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::write(Handle handle, const void* buffer, size_t count, size_t& done) {
  if (handle > kStdPrn) BeginTransfer("write to", handle);
  done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  if (std_handles.Open(handle)) {
    CharDevice* device = std_handles.Writer(handle);
    if (handle == kStdPrn && !device) return Fail(kInvalidHandle);
    if (device) {
      done = device->write(bytes, count);
      return Status::Ok();
    }
    return host().StdWrite(handle, bytes, count, done);
  }
  File* file = files.Find(handle);
  if (!file) return Fail(kInvalidHandle);
  if (file->access == kRead) return Fail(kAccessDenied);
  if (count == 0) {
    // DOS cuts (or stretches) the file at the pointer. A made file with no
    // byte and the pointer at 0 stays as it is.
    if (file->bodiless() && file->position == 0) return Status::Ok();
    if (const Status ready = ReadyToWrite(*file); !ready.ok()) return ready;
    if (file->made) {
      if (const Status out = WrittenOut(*file->made); !out.ok()) return out;
    }
    ForgetAheadOf(handle, *file);
    return host().CutAt(*file);
  }
  if (const Status ready = ReadyToWrite(*file); !ready.ok()) return ready;
  ForgetAheadOf(handle, *file);
  // A file whose earlier bytes were lost takes no more: a full medium gives
  // a short write, as every write after it.
  if (file->made && file->made->lost_bytes) {
    if (file->made->lost.ok()) return Status::Ok();
    return Lost(*file->made);
  }
  // A full medium is no failure: the write comes back short.
  const Status status = WriteBehind(handle, *file, bytes, count, done);
  file->position += done;
  if (!status.ok()) done = 0;
  return status;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::seek(Handle handle, int32_t offset, uint8_t origin,
                                   uint32_t& position) {
  if (handle > kStdPrn) BeginTransfer("seek in", handle);
  File* file = files.Find(handle);
  if (!file) return Fail(kInvalidHandle);
  if (origin > kFromEnd) return Fail(kInvalidFunction);
  int64_t base = 0;
  if (origin == kFromCurrent) {
    base = static_cast<int64_t>(file->position);
  } else if (origin == kFromEnd && !file->bodiless()) {
    uint64_t size = 0;
    if (const Status sized = host().SizeOf(*file, size); !sized.ok()) return sized;
    // Bytes gathered past the host's end count: they are written out at
    // the latest when the file is next looked at otherwise.
    if (cache.behind.file && cache.behind.file == file->made) {
      size = std::max(size, cache.behind.end());
    }
    base = static_cast<int64_t>(size);
  }
  const int64_t at = base + offset;
  if (at < 0 || at > 0xFFFFFFFFll) return Fail(kInvalidFunction);
  file->position = static_cast<uint64_t>(at);
  position = static_cast<uint32_t>(at);
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::remove(const std::string& path) {
  const bool checked = host().JustChecked(path);
  Begin("delete", path, false);
  Place place;
  if (const uint16_t code = host().paths.ResolveFolderOf(path, place)) return Fail(code);
  // A file the machine made and holds back goes without a word to the host.
  if (NewFile* file = MadeAt(place)) {
    if (file->attribute & kAttrReadOnly) return Fail(kAccessDenied);
    if (made.Removed(*file) == NewFiles::Then::kForget) Discard(*file);
    return Status::Ok();
  }
  if (const uint16_t code = host().paths.LookUp(place)) return Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return Fail(kFileNotFound);
  }
  const DriveEntry::Kind kind = host().KindOf(place);
  if (kind == DriveEntry::kDirectory) return Fail(kAccessDenied);
  if (!host().IsLink(place) && host().ReadOnly(place)) return Fail(kAccessDenied);
  // The host's checks that need no change first (whether the name still
  // stands for the file last read), then, as a name changes on the host,
  // nothing the machine holds back may be lost or seen missing because of
  // it.
  if (const Status before = host().BeforeRemove(place); !before.ok()) return before;
  if (const Status published = PublishAll(); !published.ok()) return published;
  return host().RemoveFile(place, checked);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::rename(const std::string& old_path, const std::string& new_path) {
  Begin("rename", old_path, true, new_path);
  // A name changes on the host: whatever the machine holds back is
  // published first.
  if (const Status published = PublishAll(); !published.ok()) return published;
  // A folder renamed or replaced since it was resolved is resolved afresh
  // once, so that neither a file meant for its successor lands in it nor one
  // is taken out of it.
  for (int attempt = 0;; ++attempt) {
    Place from;
    Place to;
    if (const uint16_t code = host().paths.ResolveBoth(old_path, new_path, from, to))
      return Fail(code);
    // Two letters are two drives, even where their folders share a volume.
    if (from.drive != to.drive) return Fail(kNotSameDevice);
    if (from.form.empty() || from.wildcard || from.host_name.empty()) return Fail(kFileNotFound);
    if (to.form.empty() || to.wildcard) return Fail(kPathNotFound);
    // DOS never renames onto an existing name, whatever its case on the host.
    if (!to.host_name.empty() || MadeAt(to)) return Fail(kAccessDenied);
    if (!host().StillHeld(from.folder) || !host().StillHeld(to.folder)) {
      if (attempt == 0) continue;
      return Fail(kPathNotFound);
    }
    return host().MoveFile(from, to);
  }
}

// ---- Searches ----

template <class Host, class Types>
DriveEntry DriveDos<Host, Types>::MadeEntry(NewFile& file) {
  // Its size and time as the program wrote it (a failure stays with it).
  (void)WrittenOut(file);
  DriveEntry entry;
  if (file.has_body() && host().BodyEntry(file, entry)) return entry;
  entry.read_only = (file.attribute & kAttrReadOnly) != 0;
  entry.modified_ns = file.bodiless_ns();
  return entry;
}

template <class Host, class Types>
void DriveDos<Host, Types>::Fill(FindArea& area, const std::string& form, const DriveEntry& entry) {
  const bool dir = entry.kind == DriveEntry::kDirectory;
  area.name = form;
  area.attribute = static_cast<uint8_t>((dir ? kAttrDirectory : kAttrArchive) |
                                        (entry.read_only ? kAttrReadOnly : 0));
  area.size = static_cast<uint32_t>(std::min<uint64_t>(entry.size, 0xFFFFFFFFu));
  clock.Pack(entry.modified_ns, area.time, area.date);
}

// Fills the transfer area with the next match after the search's last one
// (none yet: the first). False when there is none. The files the machine
// made in the folder are among the matches, as if they stood there. `first`
// is the search's own path as the call just resolved it, whose look serves
// again.
template <class Host, class Types>
bool DriveDos<Host, Types>::NextMatch(Search& search, FindArea& area, const Place* first) {
  const auto* listing = host().ListingOf(search.folder, first);
  if (!listing) return false;
  // The next made file that matches.
  NewFile* next_made =
      made.NextInFolder(host().FolderToken(search.folder), search.last, [&](std::string_view name) {
        return MatchDosPattern(search.pattern, name);
      });
  // Every match begins with the pattern's text before its first wildcard or
  // dot, so only that stretch of the sorted listing is looked at: a search
  // for one name in a folder of 100,000 costs a lookup, not a scan.
  const std::string_view prefix = drive::PatternPrefix(search.pattern);
  auto it = search.last.empty() || search.last < prefix ? listing->lower_bound(prefix)
                                                        : listing->upper_bound(search.last);
  for (; it != listing->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string& form = it->first;
    if (next_made && next_made->name <= form) break;
    if (!MatchDosPattern(search.pattern, form)) continue;
    DriveEntry entry;
    if (!host().EntryOf(search.folder, form, it->second, first, entry)) continue;
    if (entry.kind == DriveEntry::kOther) continue;
    if (entry.kind == DriveEntry::kDirectory && !(search.attribute & kAttrDirectory)) continue;
    Fill(area, form, entry);
    search.last = form;
    return true;
  }
  if (!next_made) return false;
  Fill(area, next_made->name, MadeEntry(*next_made));
  search.last = next_made->name;
  return true;
}

template <class Host, class Types>
Status DriveDos<Host, Types>::find_first(const std::string& filespec, uint8_t attribute,
                                         FindArea& area) {
  Begin("look for", filespec);
  Place place;
  if (const uint16_t code = host().paths.ResolveFolderOf(filespec, place)) return Fail(code);
  if (place.form.empty()) return Fail(kFileNotFound);
  Search& search = searches.Spare();
  search.folder = place.folder;
  search.path.assign(filespec);
  search.pattern.assign(place.form);
  search.last.clear();
  search.attribute = attribute;
  // The machine's own made file under the very name shadows whatever the
  // host holds: no listing is needed.
  if (NewFile* file = MadeAt(place)) {
    Fill(area, file->name, MadeEntry(*file));
    search.last = file->name;
  } else if (const uint16_t code = host().paths.LookUp(place)) {
    return Fail(code);
  } else if (!NextMatch(search, area, &place)) {
    return Fail(host().FolderThere(place) ? kFileNotFound : kPathNotFound);
  }
  area.search = searches.Add();
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::find_next(FindArea& area) {
  Search* search = searches.Find(area.search);
  Begin("look further for", search ? std::string_view(search->path) : std::string_view());
  if (!search) return Fail(kNoMoreFiles);
  if (!NextMatch(*search, area)) {
    searches.Erase(area.search);
    return Fail(kNoMoreFiles);
  }
  return Status::Ok();
}

// ---- Handles ----

template <class Host, class Types>
Status DriveDos<Host, Types>::device_info(Handle handle, uint16_t& info) {
  if (handle > kStdPrn) {
    // Create and open take regular files only, and what an open handle
    // refers to never changes: no need to look again.
    File* file = files.Find(handle);
    if (!file) return Fail(kInvalidHandle);
    info = static_cast<uint16_t>((file->drive - 'A') & 0x3F);
    return Status::Ok();
  }
  if (!std_handles.Open(handle)) return Fail(kInvalidHandle);
  if (handle == kStdPrn) {
    if (!std_handles.printer) return Fail(kInvalidHandle);
    info = kDevIsDevice;
    return Status::Ok();
  }
  if (handle == kStdOut && std_handles.console) {
    info = kDevIsDevice | kDevConsoleOut;
    return Status::Ok();
  }
  return host().StdInfo(handle, info);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::get_file_time(Handle handle, uint16_t& time, uint16_t& date) {
  Begin("read the date of", handle);
  File* file = files.Find(handle);
  if (!file) return Fail(kInvalidHandle);
  if (file->made && file->made->lost_bytes) return Lost(*file->made);
  int64_t ns = 0;
  if (file->bodiless()) {
    ns = file->made->bodiless_ns();
  } else if (const Status got = host().TimeOf(*file, ns); !got.ok()) {
    return got;
  }
  clock.Pack(ns, time, date);
  time_carry.Got(handle, time, date, ns);
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::set_file_time(Handle handle, uint16_t time, uint16_t date) {
  Begin("set the date of", handle);
  File* file = files.Find(handle);
  if (!file) return Fail(kInvalidHandle);
  if (file->made && file->made->lost_bytes) return Lost(*file->made);
  // The words of another handle's file give this one its exact time.
  int64_t ns = 0;
  if (!time_carry.ExactFor(handle, time, date, ns) && !clock.Unpack(time, date, ns)) {
    return Fail(kInvalidFunction);
  }
  if (!file->bodiless()) {
    if (const Status set = host().SetTime(*file, ns); !set.ok()) return set;
  }
  // Kept for the body, which gets it when it is made (and which a publish
  // keeps).
  if (file->made) {
    file->made->time_set = true;
    file->made->time_ns = ns;
  }
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::commit(Handle handle) {
  Begin("write out", handle);
  File* file = files.Find(handle);
  if (!file) return Fail(kInvalidHandle);
  if (file->made && file->made->lost_bytes) return Lost(*file->made);
  // A made file (empty or not: the copy of an empty source is a mail) is
  // flushed whole under no name first, then published, then its folder is
  // flushed: neither a kill nor a power cut leaves a short or empty file
  // under its name.
  if (file->made && !file->made->published) {
    if (const Status body = host().MakeBody(*file->made); !body.ok()) return body;
    if (const Status flushed = host().Flush(*file); !flushed.ok()) return flushed;
    if (const Status published = Publish(*file->made); !published.ok()) return published;
  } else if (const Status flushed = host().Flush(*file); !flushed.ok()) {
    return flushed;
  }
  return host().FlushFolder(*file);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::file_identity(Handle handle, FileIdentity& identity) {
  Begin("identify", handle);
  File* file = files.Find(handle);
  if (!file) return Fail(kInvalidHandle);
  if (file->made && file->made->lost_bytes) return Lost(*file->made);
  if (file->bodiless()) {
    identity = FileIdentity{};
    identity.modified_ns = file->made->bodiless_ns();
    return Status::Ok();
  }
  return host().IdentityOf(*file, identity);
}

// ---- The checks of a delivery ----

template <class Host, class Types>
Status DriveDos<Host, Types>::same_file(const std::string& path, const FileIdentity& identity,
                                        bool& same) {
  Begin("check", path);
  Place place;
  if (const uint16_t code = host().paths.Resolve(path, place)) return Fail(code);
  same = false;
  if (place.host_name.empty() || place.wildcard || host().KindOf(place) != DriveEntry::kFile ||
      host().IsLink(place)) {
    return Status::Ok();
  }
  return host().SameFile(path, place, identity, same);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::deletable(const std::string& path) {
  Begin("delete", path);
  Place place;
  if (const uint16_t code = host().paths.ResolveFolderOf(path, place)) return Fail(code);
  if (MadeAt(place)) return Status::Ok();
  if (const uint16_t code = host().paths.LookUp(place)) return Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return Fail(kFileNotFound);
  }
  const std::string why = host().WhyUndeletable(place);
  if (why.empty()) return Status::Ok();
  last_error = kAccessDenied;
  Record(why + ", so it could not be deleted after its copy; nothing was copied");
  return Status::Fail(kAccessDenied);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::same_folder(const std::string& a, const std::string& b, bool& same) {
  Begin("compare", a, true, b);
  Folder first{};
  Folder second{};
  char drive = 0;
  if (const uint16_t code = host().paths.ResolveFolder(a, first, drive)) return Fail(code);
  if (const uint16_t code = host().paths.ResolveFolder(b, second, drive)) return Fail(code);
  return host().SameFolders(first, second, same);
}

template <class Host, class Types>
Status DriveDos<Host, Types>::hold_folder(const std::string& dir) {
  Begin("hold", dir);
  Folder folder{};
  char drive = 0;
  if (const uint16_t code = host().paths.ResolveFolder(dir, folder, drive)) return Fail(code);
  return host().Hold(folder);
}

// ---- Programs ----

template <class Host, class Types>
Status DriveDos<Host, Types>::exec(const std::string& program, const std::string& tail) {
  Begin("run", program);
  // The listing and the program see the made files as they were written.
  WriteOutAll();
  if (host().IsInterpreter(program)) {
    return RunDirCommand(outer_ ? *outer_ : *this, host().Folders(), tail);
  }
  Place place;
  if (const uint16_t code = host().paths.Resolve(program, place)) return Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return Fail(kFileNotFound);
  }
  if (const Status runnable = host().Runnable(place); !runnable.ok()) return runnable;
  // The program may look at anything: whatever the machine holds back is
  // published first.
  if (const Status published = PublishAll(); !published.ok()) return published;
  return host().RunProgram(place, tail);
}

}  // namespace dos
