// Line files: reading lines through the 512-byte buffer (ATEND, READLINE)
// and appending them (WRITELINE).
#include <cstring>

#include "fail/errors.h"
#include "files/error_map.h"
#include "files/file_layer_impl.h"

namespace files {
namespace {

// Turns the record's one buffer into lines and lines into the buffer. Reading goes through
// NextByte, which refills the buffer and remembers the end of the data, while ATEND and READLINE
// step back one byte when they have looked too far. Writing collects bytes in the same buffer and
// sends them on only when it is full and more must go in. The mode checks keep the two uses apart.
constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;

}  // namespace

int FileLayer::Impl::NextByte(OpenFile& file, Where where) {
  if (file.end_of_data) return -1;
  if (file.index == file.fill) {
    size_t done = 0;
    const dos::Status st = dos.read(file.handle, file.buffer.data(), kLineBuffer, done);
    if (!st.ok()) fail::Raise(fail::AccessError(dos, st), where);
    file.index = 0;
    file.fill = done < kLineBuffer ? done : kLineBuffer;
    if (file.fill == 0) {
      file.end_of_data = true;
      return -1;
    }
  }
  const char c = file.buffer[file.index];
  if (c == kEndOfText) {
    // The mark stays where it is; nothing at or behind it is delivered.
    file.end_of_data = true;
    return -1;
  }
  ++file.index;
  // Without the unsigned cast, a byte of FFh could be taken for the -1 that means the end.
  return static_cast<unsigned char>(c);
}

int16_t FileLayer::ATEND(int32_t number, Where where) {
  OpenFile& file = impl_->Get(number, where);
  if (file.mode != Mode::kLines) fail::Raise(fail::kBadFileMode, where);
  if (impl_->NextByte(file, where) < 0) return kTrue;
  // Valid even just after a refill: the byte taken moved the index from 0 to 1.
  impl_->PutBack(file);
  return kFalse;
}

std::string FileLayer::READLINE(int32_t number, Where where) {
  OpenFile& file = impl_->Get(number, where);
  if (file.mode == Mode::kAppend) fail::Raise(fail::kInputPastEnd, where);
  if (file.mode == Mode::kBinary) fail::Raise(fail::kBadFileMode, where);
  int c = impl_->NextByte(file, where);
  if (c < 0) fail::Raise(fail::kInputPastEnd, where);

  std::string line;
  bool after_lone_lf = false;  // the line so far ends in line feeds that no CR led
  for (; c >= 0; c = impl_->NextByte(file, where)) {
    const char b = static_cast<char>(c);
    if (b == kCR) {
      // A CR right after a lone LF is text, not a line end: A LF CR B CR LF gives one line of A,
      // LF, CR and B.
      if (after_lone_lf) {
        line.push_back(b);
        after_lone_lf = false;
        continue;
      }
      const int next = impl_->NextByte(file, where);
      // At the end of the data nothing was taken, so stepping back would deliver the CR again.
      if (next >= 0 && static_cast<char>(next) != kLF) impl_->PutBack(file);
      return line;
    }
    // Zero bytes are dropped without clearing the flag, so LF, 0, CR still keeps its CR.
    if (b == 0) continue;
    line.push_back(b);
    after_lone_lf = b == kLF;
  }
  return line;
}

void FileLayer::WRITELINE(int32_t number, const std::string& text, Where where) {
  Impl& m = *impl_;
  OpenFile& file = m.Get(number, where);
  if (file.mode != Mode::kAppend) fail::Raise(fail::kBadFileMode, where);
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.append(text);
  bytes.push_back(kCR);
  bytes.push_back(kLF);

  size_t at = 0;
  while (at < bytes.size()) {
    // A buffer that is exactly full waits for the next byte. With 500 bytes pending, a
    // 20-character line adds 22: 12 fill the buffer, it is flushed, and 10 follow.
    if (file.pending == kLineBuffer) {
      if (const uint8_t error = m.Flush(file)) fail::Raise(error, where);
      const size_t rest = bytes.size() - at;
      if (rest >= kLineBuffer) {
        // A long rest goes out straight from the text, in one write.
        size_t done = 0;
        const dos::Status st = m.dos.write(file.handle, bytes.data() + at, rest, done);
        if (!st.ok()) fail::Raise(fail::AccessError(m.dos, st), where);
        if (done < rest) {
          // The cut needs the handle, so it comes before Drop closes it.
          m.CutBack(file.handle, done);
          m.Drop(number);
          fail::Raise(fail::kDiskFull, where);
        }
        return;
      }
    }
    const size_t room = kLineBuffer - file.pending;
    const size_t take = std::min(room, bytes.size() - at);
    std::memcpy(file.buffer.data() + file.pending, bytes.data() + at, take);
    file.pending += take;
    at += take;
  }
}

}  // namespace files
