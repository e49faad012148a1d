// Binary transfers: one system call each, straight between the caller's
// buffer and the file, the pointer moved only before the first.
#include <cstring>

#include "fail/errors.h"
#include "files/error_map.h"
#include "files/file_layer_impl.h"

namespace files {
namespace {

// The file ready for a transfer of `count` bytes at its position.
void Prepare(dos::Dos& dos, OpenFile& file, size_t count, Where where) {
  if (file.mode != Mode::kBinary) fail::Raise(fail::kBadFileMode, where);
  if (count > static_cast<size_t>(kMaxPosition - file.position)) {
    fail::Raise(fail::kBadRecordNumber, where);
  }
  if (count == 0 || file.at_position) return;
  uint32_t at = 0;
  const dos::Status st = dos.seek(file.handle, file.position, dos::kFromStart, at);
  if (!st.ok()) fail::RaiseFailed(dos, st, fail::kBadRecordNumber, where);
  file.at_position = true;
}

}  // namespace

void FileLayer::READBLOCK(int32_t number, std::string& buffer, Where where) {
  Impl& m = *impl_;
  OpenFile& file = m.Get(number, where);
  Prepare(m.dos, file, buffer.size(), where);
  if (buffer.empty()) return;
  size_t done = 0;
  const dos::Status st = m.dos.read(file.handle, buffer.data(), buffer.size(), done);
  if (!st.ok()) fail::Raise(fail::AccessError(m.dos, st), where);
  if (done > buffer.size()) done = buffer.size();
  file.position += static_cast<int32_t>(done);
  std::memset(buffer.data() + done, 0, buffer.size() - done);
}

void FileLayer::WRITEBLOCK(int32_t number, const std::string& buffer, Where where) {
  Impl& m = *impl_;
  OpenFile& file = m.Get(number, where);
  Prepare(m.dos, file, buffer.size(), where);
  // Nothing to write: no call, since a write of 0 bytes would cut the file.
  if (buffer.empty()) return;
  size_t done = 0;
  const dos::Status st = m.dos.write(file.handle, buffer.data(), buffer.size(), done);
  if (!st.ok()) fail::Raise(fail::AccessError(m.dos, st), where);
  if (done > buffer.size()) done = buffer.size();
  file.position += static_cast<int32_t>(done);
  // A short write closes the file; a file the machine made for it goes
  // unseen, since a close would publish the part that fitted.
  if (done < buffer.size()) {
    m.Drop(number, true);
    fail::Raise(fail::kDiskFull, where);
  }
}

}  // namespace files
