// The machine's disk cache seen from the program: whatever it reads ahead or
// gathers behind, every read, size and date is that of the bytes written, in
// the order written, through any handle, and the file published is exactly
// those bytes. Files larger than the cache's windows (1 MiB), in the DOS
// program's own 11,766-byte blocks and in other sizes.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

using ContractCache = Contract;

constexpr size_t kBlock = 11766;

// Bytes that differ from place to place, so that a block read from the
// wrong offset shows.
std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 2654435761u + seed * 40503u) >> 13);
  }
  return bytes;
}

uint32_t SeekTo(dos::Dos& machine, dos::Handle h, int32_t offset, uint8_t origin) {
  uint32_t position = 0;
  EXPECT_TRUE(machine.seek(h, offset, origin, position).ok());
  return position;
}

std::string ReadAt(dos::Dos& machine, dos::Handle h, uint32_t at, size_t count) {
  SeekTo(machine, h, static_cast<int32_t>(at), dos::kFromStart);
  std::string bytes(count, '\0');
  size_t done = 0;
  EXPECT_TRUE(machine.read(h, bytes.data(), count, done).ok());
  bytes.resize(done);
  return bytes;
}

// A made file of several windows written, looked at and changed in turns:
// each step on the machine and on a model of the file, the machine's
// answers held to the model's at every step and the host file to it at the
// end.
TEST_F(ContractCache, AMadeFileReadsBackAsWrittenThroughEveryHandle) {
  enum Op { kWrite, kReadSame, kReadOther, kSeekEnd, kCut };
  std::mt19937 random(21);
  std::string model;
  dos::Handle writer = 0;
  ASSERT_TRUE(machine->create("D:\\MODEL.MSG", 0, writer).ok());
  const dos::Handle reader = Open("D:\\MODEL.MSG", dos::kRead);
  ASSERT_NE(reader, 0);
  uint32_t position = 0;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const Op op = static_cast<Op>(random() % 5);
    // Mostly the copy's own blocks, one after the other; now and then a
    // jump back, a gap past the end, a piece larger than a window.
    const size_t sizes[] = {kBlock, kBlock, kBlock, 1, 4618, 700000, 1u << 20, 3u << 20};
    const size_t count = sizes[random() % 8];
    if (op == kWrite) {
      if (random() % 4 == 0) {
        position = static_cast<uint32_t>(random() % (model.size() + 20000));
        ASSERT_EQ(SeekTo(*machine, writer, static_cast<int32_t>(position), dos::kFromStart),
                  position);
      }
      const std::string bytes = Pattern(count, static_cast<uint32_t>(step));
      size_t done = 0;
      ASSERT_TRUE(machine->write(writer, bytes.data(), bytes.size(), done).ok());
      ASSERT_EQ(done, bytes.size());
      if (model.size() < position + count) model.resize(position + count, '\0');
      model.replace(position, count, bytes);
      position += static_cast<uint32_t>(count);
    } else if (op == kReadSame || op == kReadOther) {
      const dos::Handle h = op == kReadSame ? writer : reader;
      const uint32_t at = static_cast<uint32_t>(random() % (model.size() + 1));
      const std::string want = model.substr(at, count);
      ASSERT_EQ(ReadAt(*machine, h, at, count), want) << "read " << count << " at " << at;
      if (h == writer) position = at + static_cast<uint32_t>(want.size());
    } else if (op == kSeekEnd) {
      ASSERT_EQ(SeekTo(*machine, reader, 0, dos::kFromEnd), model.size());
      ASSERT_EQ(SeekTo(*machine, writer, 0, dos::kFromCurrent), position);
    } else if (op == kCut && random() % 8 == 0) {
      position = static_cast<uint32_t>(random() % (model.size() + 1));
      SeekTo(*machine, writer, static_cast<int32_t>(position), dos::kFromStart);
      size_t done = 0;
      ASSERT_TRUE(machine->write(writer, "", 0, done).ok());
      model.resize(position);
    }
  }
  dos::FindArea area;
  ASSERT_TRUE(machine->find_first("D:\\MODEL.MSG", 0, area).ok());
  EXPECT_EQ(area.size, model.size());
  ASSERT_TRUE(machine->close(reader).ok());
  ASSERT_TRUE(machine->close(writer).ok());
  EXPECT_TRUE(drives.Read("d/MODEL.MSG") == model) << "the published file differs";
}

// The block copy's own calls on a source of several windows: the copy on
// the host is the source, with its date, whatever the length.
TEST_F(ContractCache, ACopyInBlocksIsTheSourceWithItsDate) {
  const size_t lengths[] = {0, 1, kBlock, 89 * kBlock, 89 * kBlock + 1, (3u << 20) + 12345};
  for (const size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::string bytes = Pattern(length, static_cast<uint32_t>(length));
    drives.Write("c/source.msg", bytes, 1600000000, 0);
    const dos::Handle source = Open("C:\\SOURCE.MSG", dos::kRead);
    dos::Handle copy = 0;
    ASSERT_TRUE(machine->create_new("D:\\COPY.MSG", 0, copy).ok());
    std::string block(kBlock, '\0');
    for (size_t at = 0; at < length; at += kBlock) {
      const size_t n = std::min(kBlock, length - at);
      size_t done = 0;
      ASSERT_TRUE(machine->read(source, block.data(), n, done).ok());
      ASSERT_EQ(done, n);
      ASSERT_TRUE(machine->write(copy, block.data(), n, done).ok());
      ASSERT_EQ(done, n);
    }
    // The length the copy checks, then the date, then the commit.
    EXPECT_EQ(SeekTo(*machine, copy, 0, dos::kFromEnd), length);
    uint16_t time = 0;
    uint16_t date = 0;
    ASSERT_TRUE(machine->get_file_time(source, time, date).ok());
    ASSERT_TRUE(machine->set_file_time(copy, time, date).ok());
    dos::FileIdentity identity;
    ASSERT_TRUE(machine->file_identity(copy, identity).ok());
    EXPECT_EQ(identity.size, length);
    ASSERT_TRUE(machine->commit_copy(copy, source).ok());
    ASSERT_TRUE(machine->close(copy).ok());
    ASSERT_TRUE(machine->close(source).ok());
    EXPECT_TRUE(drives.Read("d/COPY.MSG") == bytes) << "the copy differs";
    EXPECT_EQ(drives.MTime("d/COPY.MSG").sec, 1600000000);
    ASSERT_TRUE(machine->remove("D:\\COPY.MSG").ok());
  }
}

// A file read ahead and changed by the machine itself through another
// handle, or cut and made anew under its name: the next read sees the
// change.
TEST_F(ContractCache, AReadAfterAChangeThroughAnotherHandleSeesIt) {
  const std::string first = Pattern(3 << 20, 1);
  dos::Handle writer = Made("D:\\TWICE.MSG", first);
  const dos::Handle reader = Open("D:\\TWICE.MSG", dos::kRead);
  EXPECT_EQ(ReadAt(*machine, reader, 100, kBlock), first.substr(100, kBlock));
  // Changed inside the window the read filled.
  SeekTo(*machine, writer, 5000, dos::kFromStart);
  size_t done = 0;
  ASSERT_TRUE(machine->write(writer, "CHANGED", 7, done).ok());
  std::string want = first;
  want.replace(5000, 7, "CHANGED");
  EXPECT_EQ(ReadAt(*machine, reader, 100, kBlock), want.substr(100, kBlock));
  // Cut to nothing by a create under its name, and written anew.
  dos::Handle again = 0;
  ASSERT_TRUE(machine->create("D:\\TWICE.MSG", 0, again).ok());
  ASSERT_TRUE(machine->write(again, "new", 3, done).ok());
  EXPECT_EQ(ReadAt(*machine, reader, 0, kBlock), "new");
  ASSERT_TRUE(machine->close(again).ok());
  ASSERT_TRUE(machine->close(reader).ok());
  ASSERT_TRUE(machine->close(writer).ok());
  EXPECT_EQ(drives.Read("d/TWICE.MSG"), "new");
}

}  // namespace
}  // namespace contract
