/*
 * Keeps the open files in one table by number, and closes, measures and looks them up through it.
 * Bytes appended to a file wait in its buffer until Flush or Close writes them. Both hand back an
 * error number, 0 for none, so CLOSEFILES and FILELENGTH can raise it at the caller's place while
 * CloseAll finishes its round first.
 */
#include "files/file_layer.h"

#include <iterator>

#include "fail/errors.h"
#include "files/error_map.h"
#include "files/file_layer_impl.h"
#include "files/path_completion.h"

namespace files {

FileLayer::FileLayer(dos::Dos& dos) : impl_(std::make_unique<Impl>(dos)) {}
FileLayer::~FileLayer() = default;

OpenFile& FileLayer::Impl::Get(int32_t number, Where where) {
  if (number < 1 || number > 255) fail::Raise(fail::kBadFileNameOrNumber, where);
  auto it = files.find(number);
  if (it == files.end()) fail::Raise(fail::kBadFileNameOrNumber, where);
  return *it->second;
}

bool FileLayer::Impl::IsOpen(const std::string& path, bool append_only) const {
  for (const auto& [number, file] : files) {
    // Paths are compared byte for byte, so callers must pass the same completed form that was
    // stored.
    if (file->path == path && (!append_only || file->mode == Mode::kAppend)) return true;
  }
  return false;
}

void FileLayer::Impl::CloseQuietly(dos::Handle handle) {
  // A close that meets a hardware error is tried once more, and the second result is ignored.
  if (dos.close(handle).critical) (void)dos.close(handle);
}

void FileLayer::Impl::Drop(int32_t number, bool unseen) {
  auto it = files.find(number);
  if (it == files.end()) return;
  // The handle is read before Forget, so the calls below need nothing from the entry.
  const dos::Handle handle = it->second->handle;
  Forget(it);
  if (!unseen) {
    CloseQuietly(handle);
  } else if (dos.discard(handle).critical) {
    (void)dos.discard(handle);
  }
}

void FileLayer::Discard(int32_t number) noexcept { impl_->Drop(number, true); }

// Undoes a short append: with 200 of 512 bytes written it seeks back 200 and writes 0 bytes, which
// cuts the file there. If the seek fails, the file is left as it is.
void FileLayer::Impl::CutBack(dos::Handle handle, size_t done) {
  if (done == 0 || done > static_cast<size_t>(kMaxPosition)) return;
  uint32_t at = 0;
  if (!dos.seek(handle, -static_cast<int32_t>(done), dos::kFromCurrent, at).ok()) return;
  size_t none = 0;
  (void)dos.write(handle, "", 0, none);
}

uint8_t FileLayer::Impl::Flush(OpenFile& file) {
  if (file.mode != Mode::kAppend || file.pending == 0) return 0;
  size_t done = 0;
  const dos::Status st = dos.write(file.handle, file.buffer.data(), file.pending, done);
  // The bytes stay pending after a failed write, so a later Flush or Close tries them again.
  if (!st.ok()) return fail::AccessError(dos, st);
  if (done < file.pending) {
    CutBack(file.handle, done);
    // Drop takes the file out of the table, so the caller must not use its reference after this
    // error.
    Drop(file.number);
    return fail::kDiskFull;
  }
  file.pending = 0;
  return 0;
}

// Closes the file even when its last write fails, and reports the first error met. A number that
// is not open counts as closed and gives 0.
uint8_t FileLayer::Impl::Close(int32_t number) {
  auto it = files.find(number);
  if (it == files.end()) return 0;
  OpenFile& file = *it->second;
  const dos::Handle handle = file.handle;
  uint8_t error = 0;
  if (file.mode == Mode::kAppend && file.pending > 0) {
    size_t done = 0;
    const dos::Status st = dos.write(handle, file.buffer.data(), file.pending, done);
    if (!st.ok()) {
      error = fail::AccessError(dos, st);
    } else if (done < file.pending) {
      CutBack(handle, done);
      error = fail::kDiskFull;
    }
  }
  Forget(it);
  const dos::Status st = dos.close(handle);
  if (st.critical) {
    (void)dos.close(handle);
    if (error == 0) error = fail::CriticalError(dos, st);
  } else if (!st.ok() && error == 0) {
    error = fail::AccessNumber(fail::ExtendedOf(dos));
  }
  return error;
}

void FileLayer::CLOSEFILES(std::initializer_list<int32_t> numbers, Where where) {
  // Closes from last to first: for {1, 2, 3} an error on 2 is raised with 3 closed and 1 still
  // open.
  for (auto it = std::rbegin(numbers); it != std::rend(numbers); ++it) {
    if (const uint8_t error = impl_->Close(*it)) fail::Raise(error, where);
  }
}

uint8_t FileLayer::CloseAll() {
  uint8_t first = 0;
  // Close forgets the entry even on an error, which is what lets this loop end.
  while (!impl_->files.empty()) {
    const uint8_t error = impl_->Close(impl_->files.begin()->first);
    if (first == 0) first = error;
  }
  return first;
}

// Gives the lowest free number: with 1, 2 and 4 open it is 3. Nothing is reserved, so a second
// call before an open gives the same one.
int16_t FileLayer::NEXTFREE() {
  int16_t number = 1;
  while (impl_->files.count(number) != 0) ++number;
  return number;
}

uint16_t FileLayer::FILEHANDLE(int32_t number, Where where) {
  return impl_->Get(number, where).handle;
}

int32_t FileLayer::FILELENGTH(int32_t number, Where where) {
  Impl& m = *impl_;
  OpenFile& file = m.Get(number, where);
  // Pending bytes must reach the file first, or the length would leave them out.
  if (const uint8_t error = m.Flush(file)) fail::Raise(error, where);
  auto seek = [&](int32_t offset, uint8_t origin) {
    uint32_t position = 0;
    const dos::Status st = m.dos.seek(file.handle, offset, origin, position);
    if (!st.ok()) fail::RaiseFailed(m.dos, st, fail::kBadRecordNumber, where);
    return position;
  };
  const auto too_long = [&](uint64_t length) {
    fail::RaiseWith(fail::kBadRecordNumber,
                    file.path + " is " + std::to_string(length) + " bytes, more than the " +
                        std::to_string(kMaxPosition) +
                        " the copy can take: it blocks the queue and must be moved by hand",
                    where);
  };
  const uint32_t here = seek(0, dos::kFromCurrent);
  uint32_t length = 0;
  const dos::Status end = m.dos.seek(file.handle, 0, dos::kFromEnd, length);
  if (!end.ok()) {
    // A file of 4 GiB or more has an end that no seek reaches (code 1): its
    // length is asked of the host, and it is too long as one of 2 GiB is.
    // Any other failure is the seek's own, and stays the record's.
    dos::FileIdentity identity;
    if (!end.critical && end.code == dos::kInvalidFunction &&
        m.dos.file_identity(file.handle, identity).ok() &&
        identity.size > static_cast<uint64_t>(kMaxPosition)) {
      too_long(identity.size);
    }
    fail::RaiseFailed(m.dos, end, fail::kBadRecordNumber, where);
  }
  // The pointer goes back before the length is judged, so a file refused here as too long keeps
  // its position.
  seek(static_cast<int32_t>(here), dos::kFromStart);
  if (length > static_cast<uint32_t>(kMaxPosition)) too_long(length);
  return static_cast<int32_t>(length);
}

std::string FileLayer::CompletePath(const std::string& name, bool* wildcard, Where where) {
  const Completed& c = impl_->CompleteName(name);
  if (c.error != 0) fail::Raise(c.error, where);
  // The flag is set only on success, and callers that do not need it pass null.
  if (wildcard != nullptr) *wildcard = c.wildcard;
  return c.path;
}

}  // namespace files
