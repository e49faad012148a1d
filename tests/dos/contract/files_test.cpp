// Making, opening, reading, writing and seeking files: the codes of each
// call, what stays as it was when one fails, the file pointer, and a write
// of 0 bytes that cuts or extends the file there.
#include <cstdint>

#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

using ContractFiles = Contract;

// A table of refused calls run against one prepared folder. Each row checks the code, then that
// the caller's handle variable is untouched; after the loop the folder itself is checked for side
// effects. The rows don't depend on each other, so new ones can go in anywhere.
TEST_F(ContractFiles, OpenAndCreateCodesLeaveTheHandleAsItWas) {
  drives.Write("c/ro.msg", "kept");
  tw_test::SetReadOnly(drives.Path("c/ro.msg"), true);
  drives.Write("c/a.msg", "a");
  drives.MakeDir("c/sub");
  struct Case {
    const char* what;
    bool create;  // create, else open
    const char* path;
    // Used by the open rows only; for a create row the loop passes attribute 0 and ignores this
    // field, so the 0 there is just filler.
    uint8_t access;
    uint16_t code;
  };
  const Case cases[] = {
      {"open a missing file", false, "C:\\NONE.MSG", dos::kRead, dos::kFileNotFound},
      {"open in a missing folder", false, "C:\\NODIR\\NONE.MSG", dos::kRead, dos::kPathNotFound},
      {"open below a file", false, "C:\\A.MSG\\X", dos::kRead, dos::kPathNotFound},
      {"open on a drive not mapped", false, "Q:\\X", dos::kRead, dos::kPathNotFound},
      {"open an access code above 2", false, "C:\\A.MSG", 3, dos::kInvalidAccessCode},
      {"open read-only for writing", false, "C:\\RO.MSG", dos::kWrite, dos::kAccessDenied},
      {"open read-only for both", false, "C:\\RO.MSG", dos::kReadWrite, dos::kAccessDenied},
      {"open a folder", false, "C:\\SUB", dos::kRead, dos::kAccessDenied},
      {"create in a missing folder", true, "C:\\NODIR\\NEW.MSG", 0, dos::kPathNotFound},
      {"create with no name", true, "C:\\", 0, dos::kPathNotFound},
      {"create over a folder", true, "C:\\SUB", 0, dos::kAccessDenied},
      {"create over a read-only file", true, "C:\\RO.MSG", 0, dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither 0 nor a value a row sets, so a call that clears or fills the handle on failure shows
    // up in the last check of the loop.
    dos::Handle h = 1234;
    const dos::Status s =
        c.create ? machine->create(c.path, 0, h) : machine->open(c.path, c.access, h);
    EXPECT_FALSE(s.critical);
    EXPECT_EQ(s.code, c.code);
    // Here the extended error equals the returned code. That isn't a general rule: the failed
    // commit in the create_new test returns access denied but has kExtFileExists as its extended
    // error.
    EXPECT_EQ(machine->extended_error(), c.code);
    EXPECT_EQ(h, 1234);
  }
  EXPECT_EQ(drives.Read("c/ro.msg"), "kept");
  EXPECT_EQ(ReadThrough("C:\\RO.MSG"), "kept");
  // The refused creates must leave no NEW.MSG behind. Seen skips names that begin with a dot, so
  // such leftovers would not be noticed here.
  EXPECT_EQ(Seen("c"), (std::vector<std::string>{"a.msg", "ro.msg", "sub"}));
}

TEST_F(ContractFiles, SmallLetterHostNamesAreFoundByTheirDosNames) {
  drives.MakeDir("c/spool/in");
  drives.Write("c/spool/in/0000012a.msg", "mail");
  // Nine letters and no dot don't fit an eight-letter DOS name, so the ninth letter becomes the
  // extension: alexander is reached as ALEXANDE.R.
  drives.Write("c/spool/in/alexander", "long");
  EXPECT_EQ(ReadThrough("C:\\SPOOL\\IN\\0000012A.MSG"), "mail");
  EXPECT_EQ(ReadThrough("C:\\SPOOL\\IN\\ALEXANDE.R"), "long");
  // Slashes separate as backslashes do; an empty component is nothing.
  EXPECT_EQ(ReadThrough("C:/SPOOL/IN/0000012A.MSG"), "mail");
  EXPECT_EQ(ReadThrough("C:\\SPOOL\\\\IN\\0000012A.MSG"), "mail");
  // Relative names are taken from the current folder (c).
  EXPECT_EQ(ReadThrough("SPOOL\\IN\\0000012A.MSG"), "mail");
}

// A new file gets its name in capitals on the host (new.txt becomes NEW.TXT), while creating over
// old.txt empties that file and keeps its small letters, so no second entry OLD.TXT appears.
TEST_F(ContractFiles, CreateMakesACapitalNameOrCutsAnExistingFileUnderItsOwn) {
  dos::Handle h = Made("C:\\new.txt", "hello");
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(Seen("c"), std::vector<std::string>{"NEW.TXT"});
  EXPECT_EQ(ReadThrough("C:\\NEW.TXT"), "hello");

  drives.Write("c/old.txt", "data");
  ASSERT_TRUE(machine->create("C:\\OLD.TXT", 0, h).ok());
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(drives.Read("c/old.txt"), "");
  EXPECT_EQ(Seen("c"), (std::vector<std::string>{"NEW.TXT", "old.txt"}));
}

// The read-only attribute given at creation binds later opens and deletes, not the handle that
// create returned.
TEST_F(ContractFiles, AFileMadeReadOnlyStillWritesThroughItsHandle) {
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("C:\\MADE.DAT", dos::kAttrReadOnly, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "abc", 3, done).ok());
  EXPECT_EQ(done, 3u);
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(drives.Read("c/MADE.DAT"), "abc");
  EXPECT_EQ(machine->open("C:\\MADE.DAT", dos::kWrite, h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->remove("C:\\MADE.DAT").code, dos::kAccessDenied);
  dos::FindArea area;
  // A search with attribute 0 still finds a read-only file; the mark only shows in the attribute
  // it reports.
  ASSERT_TRUE(machine->find_first("C:\\MADE.DAT", 0, area).ok());
  EXPECT_TRUE(area.attribute & dos::kAttrReadOnly);
}

TEST_F(ContractFiles, CreateNewRefusesEveryTakenNameAndWritesNothingOfAnother) {
  // An empty file still takes its name; create_new must go by existence, not by size.
  drives.Write("d/TAKEN.MSG", "");
  drives.MakeDir("d/folder");
  dos::Handle h = 1234;
  EXPECT_EQ(machine->create_new("D:\\TAKEN.MSG", 0, h).code, dos::kFileExists);
  EXPECT_EQ(machine->create_new("D:\\FOLDER", 0, h).code, dos::kFileExists);
  EXPECT_EQ(h, 1234);
  // A file the machine made and has not published takes its name too.
  h = Made("D:\\MINE.MSG", "");
  dos::Handle again = 1234;
  EXPECT_EQ(machine->create_new("D:\\MINE.MSG", 0, again).code, dos::kFileExists);
  EXPECT_EQ(again, 1234);
  // Discarding drops the unpublished file, which is why MINE.MSG is missing from the listing at
  // the end.
  ASSERT_TRUE(machine->discard(h).ok());

  // A name taken on the host after the create is never written into: the
  // publish fails and the other file keeps its bytes.
  ASSERT_TRUE(machine->create_new("D:\\RACE.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "the mail", 8, done).ok());
  drives.Write("d/RACE.MSG", "theirs");
  const dos::Status committed = machine->commit(h);
  EXPECT_EQ(committed.code, dos::kAccessDenied);
  // The returned code alone looks like any refused access; the extended error tells the caller
  // that the name was taken.
  EXPECT_EQ(machine->extended_error(), dos::kExtFileExists);
  machine->discard(h);
  EXPECT_EQ(drives.Read("d/RACE.MSG"), "theirs");
  EXPECT_EQ(Seen("d"), (std::vector<std::string>{"RACE.MSG", "TAKEN.MSG", "folder"}));
}

TEST_F(ContractFiles, ReadAndWriteMoveThePointerAndRefuseTheWrongAccess) {
  drives.Write("c/f.bin", "0123456789");
  const dos::Handle h = Open("C:\\F.BIN", dos::kRead);
  char buffer[16] = {};
  size_t done = 0;
  ASSERT_TRUE(machine->read(h, buffer, 4, done).ok());
  EXPECT_EQ(std::string(buffer, done), "0123");
  // Asks for 16 bytes with 6 left: a short read succeeds and done tells how many came. At the end,
  // a read succeeds with 0 bytes, which is what stops the loop in ReadRest.
  ASSERT_TRUE(machine->read(h, buffer, sizeof buffer, done).ok());
  EXPECT_EQ(std::string(buffer, done), "456789");
  ASSERT_TRUE(machine->read(h, buffer, sizeof buffer, done).ok());
  EXPECT_EQ(done, 0u) << "the end";
  // A refused read or write must set the count to 0, unlike a refused open, which leaves its
  // handle variable alone. Starting from 77 makes a forgotten count visible.
  done = 77;
  EXPECT_EQ(machine->write(h, "x", 1, done).code, dos::kAccessDenied);
  EXPECT_EQ(done, 0u);
  // Closed first: a host may keep others from writing a file it reads.
  ASSERT_TRUE(machine->close(h).ok());

  const dos::Handle w = Open("C:\\F.BIN", dos::kWrite);
  done = 77;
  EXPECT_EQ(machine->read(w, buffer, sizeof buffer, done).code, dos::kAccessDenied);
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(machine->write(w, "ab", 2, done).ok());
  EXPECT_EQ(done, 2u);
  ASSERT_TRUE(machine->write(w, "cd", 2, done).ok());
  ASSERT_TRUE(machine->close(w).ok());
  // Opening for writing doesn't cut the file: the two writes replace 0123 and the other six bytes
  // stay.
  EXPECT_EQ(drives.Read("c/f.bin"), "abcd456789");

  // Read and write on one handle share the pointer.
  const dos::Handle rw = Open("C:\\F.BIN", dos::kReadWrite);
  // Reading abc moves the pointer to 3, XY then replaces the bytes at 3 and 4, and the rest is
  // read from 5.
  ASSERT_TRUE(machine->read(rw, buffer, 3, done).ok());
  ASSERT_TRUE(machine->write(rw, "XY", 2, done).ok());
  EXPECT_EQ(ReadRest(rw), "56789");
  ASSERT_TRUE(machine->close(rw).ok());
  EXPECT_EQ(drives.Read("c/f.bin"), "abcXY56789");
}

TEST_F(ContractFiles, AWriteOfNoBytesCutsOrExtendsTheFileAtThePointer) {
  struct Case {
    const char* what;
    // Where the pointer is put before the empty write; length is the file size expected
    // afterwards.
    int32_t at;
    uint32_t length;
  };
  const Case cases[] = {
      {"cut in the middle", 4, 4},
      {"cut to nothing", 0, 0},
      {"at the end", 10, 10},
      {"beyond the end", 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh for each row, since the row before may have cut or extended it.
    drives.Write("c/f.bin", "0123456789");
    const dos::Handle h = Open("C:\\F.BIN", dos::kReadWrite);
    uint32_t position = 0;
    ASSERT_TRUE(machine->seek(h, c.at, dos::kFromStart, position).ok());
    size_t done = 77;
    ASSERT_TRUE(machine->write(h, "", 0, done).ok());
    EXPECT_EQ(done, 0u);
    // Seeking to the end gives the new size through the same handle, before the close; the host
    // file is then measured as well.
    ASSERT_TRUE(machine->seek(h, 0, dos::kFromEnd, position).ok());
    EXPECT_EQ(position, c.length);
    ASSERT_TRUE(machine->close(h).ok());
    const std::string bytes = drives.Read("c/f.bin");
    ASSERT_EQ(bytes.size(), c.length);
    EXPECT_EQ(bytes.substr(0, std::min<size_t>(c.length, 10)),
              std::string("0123456789").substr(0, std::min<size_t>(c.length, 10)));
    // Whatever lies past the old ten bytes must be zeros: a write at 16 leaves 6 of them. For the
    // shorter rows both sides are empty.
    EXPECT_EQ(bytes.substr(std::min<size_t>(c.length, 10)),
              std::string(c.length > 10 ? c.length - 10 : 0, '\0'));
  }
}

// The rows run in order on one handle, each starting where the last left the pointer, so they
// can't be reordered or removed singly. From 15, an offset of -16 would give -1 and is refused;
// twice 0x7FFFFFFF gives 0xFFFFFFFE, and two steps of 1 reach the last 32-bit place and then fail.
TEST_F(ContractFiles, SeekFromEachOriginAndCodeOneLeavesThePointer) {
  drives.Write("c/f.bin", "0123456789");
  const dos::Handle h = Open("C:\\F.BIN", dos::kRead);
  struct Case {
    int32_t offset;
    uint8_t origin;
    bool ok;
    uint32_t position;  // where the pointer stands afterwards
  };
  const Case cases[] = {
      {3, dos::kFromStart, true, 3},
      {2, dos::kFromCurrent, true, 5},
      {-1, dos::kFromEnd, true, 9},
      {0, dos::kFromEnd, true, 10},
      {5, dos::kFromEnd, true, 15},  // beyond the end is a place
      {-16, dos::kFromCurrent, false, 15},
      {-11, dos::kFromEnd, false, 15},
      {-1, dos::kFromStart, false, 15},
      {0, 3, false, 15},  // no such origin
      {0x7FFFFFFF, dos::kFromStart, true, 0x7FFFFFFFu},
      {0x7FFFFFFF, dos::kFromCurrent, true, 0xFFFFFFFEu},
      {1, dos::kFromCurrent, true, 0xFFFFFFFFu},
      {1, dos::kFromCurrent, false, 0xFFFFFFFFu},  // 4 GiB: beyond the last place
  };
  for (const Case& c : cases) {
    // to_string prints the origin as a number; streamed directly, a uint8_t would come out as a
    // character.
    SCOPED_TRACE(std::to_string(c.offset) + " from origin " + std::to_string(c.origin));
    uint32_t position = 1234;
    const dos::Status s = machine->seek(h, c.offset, c.origin, position);
    if (c.ok) {
      // Stops the test here, because the following rows count from this position.
      ASSERT_TRUE(s.ok()) << "code " << s.code;
      EXPECT_EQ(position, c.position);
    } else {
      EXPECT_EQ(s.code, dos::kInvalidFunction);
      EXPECT_EQ(machine->extended_error(), dos::kInvalidFunction);
      EXPECT_EQ(position, 1234u);
    }
    // A move of 0 from the current place reads the pointer without changing it. It is needed after
    // a refused seek, which leaves its position argument unset.
    uint32_t here = 0;
    ASSERT_TRUE(machine->seek(h, 0, dos::kFromCurrent, here).ok());
    EXPECT_EQ(here, c.position);
  }
  // Read from a place set by a seek.
  uint32_t position = 0;
  ASSERT_TRUE(machine->seek(h, 7, dos::kFromStart, position).ok());
  EXPECT_EQ(ReadRest(h), "789");
}

}  // namespace
}  // namespace contract
