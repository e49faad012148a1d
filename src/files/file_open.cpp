// The three opens: their shared first checks, the system open with its
// access-code retries and the create of a missing file, the append position.
#include <new>

#include "fail/errors.h"
#include "files/error_map.h"
#include "files/file_layer_impl.h"
#include "files/path_completion.h"

namespace files {

// Opens files under a number, with all five public opens going through Impl::Open and differing
// only in mode and way. Open checks number and name, gets a handle from SystemOpen, OpenToRead or
// CreateNew, then fills a record and puts it in the table. Those three raise by themselves, as
// they leave no handle behind when they fail. Once Open holds a handle, its error paths go through
// GiveUp, because the table does not yet know the handle. The record and map entry of the file
// closed last are used again where there is one.
void FileLayer::OPENLINES(const std::string& name, int32_t number, Where where) {
  impl_->Open(name, number, Mode::kLines, where);
}

void FileLayer::OPENAPPEND(const std::string& name, int32_t number, Where where) {
  impl_->Open(name, number, Mode::kAppend, where);
}

void FileLayer::OPENBINARY(const std::string& name, int32_t number, Where where) {
  impl_->Open(name, number, Mode::kBinary, where);
}

// The record is in binary mode, so Position accepts the number as it does after OPENBINARY; only
// the way to the handle differs.
void FileLayer::OpenToRead(const std::string& name, int32_t number, Where where) {
  impl_->Open(name, number, Mode::kBinary, where, Impl::Way::kReadOnly);
}

void FileLayer::CreateNew(const std::string& name, int32_t number, Where where) {
  impl_->Open(name, number, Mode::kBinary, where, Impl::Way::kNew);
}

void FileLayer::Impl::Open(const std::string& name, int32_t number, Mode mode, Where where,
                           Way way) {
  if (number < 0 || number > 255) fail::Raise(fail::kBadFileNameOrNumber, where);
  if (name.empty()) fail::Raise(fail::kBadFileNameOrNumber, where);
  // This refers to the shared memo and is read until the path is copied into the record, so no
  // other name may be completed in between.
  const Completed& c = CompleteName(name);
  if (c.error != 0) fail::Raise(c.error, where);
  if (c.wildcard) fail::Raise(fail::kBadFileName, where);
  // Zero passes the range check above and is refused only here, so a bad name given with number 0
  // raises the name's error instead.
  if (number == 0) fail::Raise(fail::kBadFileNameOrNumber, where);
  if (files.count(number) != 0) fail::Raise(fail::kFileAlreadyOpen, where);
  // Readers share a path with readers; an appending file shares it with none.
  if (IsOpen(c.path, mode != Mode::kAppend)) fail::Raise(fail::kFileAlreadyOpen, where);

  const dos::Handle handle = way == Way::kReadOnly ? OpenToRead(c.path, where)
                             : way == Way::kNew    ? CreateNew(c.path, where)
                                                   : SystemOpen(c.path, mode, where);
  // From here on a failure closes the handle again and leaves the number free
  // (a new file goes with it unseen).
  const bool made = way == Way::kNew;

  uint16_t info = 0;
  const dos::Status st = dos.device_info(handle, info);
  if (!st.ok()) GiveUp(handle, fail::AccessError(dos, st), where, made);

  // The record of the file closed last is filled anew, its path's room
  // kept; only without one is a record made.
  std::unique_ptr<OpenFile> file;
  // This leaves the spare entry without a record. If the open then fails, the entry stays that
  // way, and the next open makes a new record for it.
  if (spare && spare.mapped()) file = std::move(spare.mapped());
  if (file) {
    file->Reset();
  } else {
    try {
      file = std::make_unique<OpenFile>();
    } catch (const std::bad_alloc&) {
      GiveUp(handle, fail::kOutOfMemory, where, made);
    }
  }
  file->number = number;
  file->mode = mode;
  file->handle = handle;
  file->path.assign(c.path);
  file->device = (info & dos::kDevIsDevice) != 0;
  // A device has no position to find or keep.
  file->at_position = file->device;

  if (mode == Mode::kAppend && !file->device) {
    if (const uint8_t error = AppendPosition(*file)) GiveUp(handle, error, where, made);
  }
  // Putting an existing entry back into the map allocates nothing, so this path needs no guard
  // against lack of memory. The number is known to be free from the check above, and the move
  // leaves the spare empty.
  if (spare) {
    // The entry of the file closed last takes the number.
    spare.key() = number;
    spare.mapped() = std::move(file);
    files.insert(std::move(spare));
    return;
  }
  try {
    files.emplace(number, std::move(file));
  } catch (const std::bad_alloc&) {
    GiveUp(handle, fail::kOutOfMemory, where, made);
  }
}

// Tries access codes until one is granted. Binary goes from read-write to write to read, append
// from read-write to write, and lines ask for read only. A missing file is created at most once,
// after which the codes start over; since they only step down, the loop ends.
dos::Handle FileLayer::Impl::SystemOpen(const std::string& path, Mode mode, Where where) {
  uint8_t access = mode == Mode::kLines ? dos::kRead : dos::kReadWrite;
  bool created = false;
  for (;;) {
    dos::Handle handle = 0;
    const dos::Status st = dos.open(path, access, handle);
    if (st.critical) fail::Raise(fail::CriticalError(dos, st), where);
    if (st.ok()) {
      // Reached only after read-write was denied. The handle is closed before the raise because
      // the caller never gets to see it.
      if (mode == Mode::kAppend && access == dos::kWrite) {
        // Appending needs to read the end of the file: write-only will not do.
        CloseQuietly(handle);
        fail::Raise(fail::kPathFileAccessError, where);
      }
      return handle;
    }
    switch (st.code) {
      case dos::kFileNotFound:
        // Line files are never created, and a file still missing after its create is not created a
        // second time.
        if (created || mode == Mode::kLines) fail::Raise(fail::kFileNotFound, where);
        Create(path, where);
        created = true;
        access = dos::kReadWrite;
        continue;
      case dos::kAccessDenied:
        if (mode == Mode::kAppend && access == dos::kReadWrite) {
          access = dos::kWrite;
          continue;
        }
        if (mode == Mode::kBinary && access != dos::kRead) {
          access = access == dos::kReadWrite ? dos::kWrite : dos::kRead;
          continue;
        }
        fail::Raise(fail::AccessNumber(fail::ExtendedOf(dos)), where);
      case dos::kPathNotFound:
        // After a successful create the folder must have been there, so the failure is then raised
        // as an access error, not as a missing path.
        fail::Raise(created ? fail::kPathFileAccessError : fail::kPathNotFound, where);
      case dos::kTooManyOpenFiles:
        // No handle left is said as such, also for the open after a create.
        fail::Raise(fail::kTooManyFiles, where);
      default:
        fail::Raise(mode == Mode::kLines && !created ? fail::kFileNotFound
                                                     : fail::kPathFileAccessError,
                    where);
    }
  }
}

// Makes a single attempt, with no other access code and no create. Codes not named in the switch,
// a missing file among them, raise File not found.
dos::Handle FileLayer::Impl::OpenToRead(const std::string& path, Where where) {
  dos::Handle handle = 0;
  const dos::Status st = dos.open(path, dos::kRead, handle);
  if (st.critical) fail::Raise(fail::CriticalError(dos, st), where);
  if (st.ok()) return handle;
  switch (st.code) {
    case dos::kPathNotFound:
      fail::Raise(fail::kPathNotFound, where);
    case dos::kTooManyOpenFiles:
      fail::Raise(fail::kTooManyFiles, where);
    case dos::kAccessDenied:
      fail::Raise(fail::AccessNumber(fail::ExtendedOf(dos)), where);
    default:
      fail::Raise(fail::kFileNotFound, where);
  }
}

dos::Handle FileLayer::Impl::CreateNew(const std::string& path, Where where) {
  dos::Handle handle = 0;
  const dos::Status st = dos.create_new(path, 0, handle);
  if (st.ok()) return handle;
  const uint8_t number = st.code == dos::kFileExists
                             ? static_cast<uint8_t>(fail::kFileAlreadyExists)
                             : CreateNumber(st.code, fail::ExtendedOf(dos));
  fail::RaiseFailed(dos, st, number, where);
}

// Only makes the file and closes it again; SystemOpen then opens it with the access it wants. It
// is called just after an open reported the file missing, so no existing content is expected to be
// lost.
void FileLayer::Impl::Create(const std::string& path, Where where) {
  dos::Handle handle = 0;
  const dos::Status st = dos.create(path, 0, handle);
  if (!st.ok()) fail::RaiseFailed(dos, st, CreateNumber(st.code, fail::ExtendedOf(dos)), where);
  const dos::Status closed = dos.close(handle);
  // A hardware error may leave the handle open, so the close is tried once more; the status of the
  // first close is the one raised.
  if (closed.critical) {
    (void)dos.close(handle);
    fail::Raise(fail::CriticalError(dos, closed), where);
  }
  if (!closed.ok()) fail::Raise(fail::AccessNumber(fail::ExtendedOf(dos)), where);
}

// Returns error numbers instead of raising them, so that Open can close the handle first.
uint8_t FileLayer::Impl::AppendPosition(OpenFile& file) {
  auto seek = [&](int32_t offset, uint8_t origin, uint32_t& position) -> uint8_t {
    const dos::Status st = dos.seek(file.handle, offset, origin, position);
    if (st.critical) return fail::CriticalError(dos, st);
    return st.ok() ? 0 : fail::kBadRecordNumber;
  };
  uint32_t length = 0;
  if (const uint8_t error = seek(0, dos::kFromEnd, length)) return error;
  if (length == 0) return 0;
  // Seek offsets are signed 32-bit, so a greater length could not be passed on below.
  if (length > static_cast<uint32_t>(kMaxPosition)) return fail::kBadRecordNumber;

  // Only the last 128 bytes are looked at for an end-of-text mark.
  const uint32_t from = length < 128 ? 0 : length - 128;
  // With a length of 1000, from is 872 and 128 bytes are read. A mark at buffer index 100 makes
  // the position 972, so new text starts over the mark; without a mark it stays 1000.
  uint32_t at = 0;
  if (const uint8_t error = seek(static_cast<int32_t>(from), dos::kFromStart, at)) return error;
  size_t done = 0;
  const dos::Status st = dos.read(file.handle, file.buffer.data(), length - from, done);
  if (!st.ok()) return fail::AccessError(dos, st);
  uint32_t position = length;
  for (size_t i = 0; i < done; ++i) {
    if (file.buffer[i] == kEndOfText) {
      position = from + static_cast<uint32_t>(i);
      break;
    }
  }
  // The buffer held the file's tail for the search and is now to collect output, so its counters
  // start from zero.
  file.fill = file.index = file.pending = 0;
  // Needed even without a mark, because the read has moved the file position.
  return seek(static_cast<int32_t>(position), dos::kFromStart, at);
}

}  // namespace files
