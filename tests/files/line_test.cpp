// Line files: reading lines and the end test, appending lines, the append
// position with its end-of-text rule.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

using files::kFalse;
using files::kTrue;

// Exercises line files in both directions: reading lines up to the end of data, and appending them
// through a 512-byte buffer. The reading half compares lines, end tests and read counts. The
// writing half checks the bytes that arrive in the file and the sizes of the writes, since these
// show when the buffer goes out. Two parameterised suites, ReadLines and AppendPosition, hold the
// cases for line ends and for the place where appending starts.
struct LinesCase {
  std::string content;
  std::vector<std::string> lines;
};

class ReadLines : public FilesTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ReadLines, GivesTheLinesThenTheEnd) {
  Put("SPOOL/L.DAT", GetParam().content);
  files_->OPENLINES("L.DAT", 2);
  for (const auto& expected : GetParam().lines) {
    ASSERT_EQ(files_->ATEND(2), kFalse);
    EXPECT_EQ(files_->READLINE(2), expected);
  }
  EXPECT_EQ(files_->ATEND(2), kTrue);
  EXPECT_EQ(StopOf([&] { files_->READLINE(2); }), E(62));
  // The refused read has not disturbed the end state.
  EXPECT_EQ(files_->ATEND(2), kTrue);
}

// Some literals are split after \x1a because a hex escape would take a following B or A as another
// digit. The case with a NUL gives its length, 5, since the constructor would otherwise stop at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Contents, ReadLines,
    ::testing::Values(LinesCase{"A\r\nB\r\n", {"A", "B"}}, LinesCase{"A\rB", {"A", "B"}},
                      LinesCase{"A\nB\r\n", {"A\nB"}}, LinesCase{"\r\n", {""}},
                      LinesCase{"\r\n\r\nX", {"", "", "X"}}, LinesCase{std::string("A\0B\r\n", 5), {"AB"}},
                      LinesCase{"A\x1a" "B", {"A"}}, LinesCase{"A\r\x1a" "B\r\n", {"A"}},
                      LinesCase{"last", {"last"}}, LinesCase{"", {}}, LinesCase{"\x1a" "ABC", {}},
                      LinesCase{"A\n\rB\r\n", {"A\n\rB"}}, LinesCase{"A\n\r\rB", {"A\n\r", "B"}},
                      LinesCase{"A\r\rB", {"A", "", "B"}}, LinesCase{"A\r\n\nB\r\n", {"A", "\nB"}},
                      LinesCase{"\x81\xff\r\n", {"\x81\xff"}}));

TEST_F(FilesTest, LongLinesAcrossBufferFills) {
  const std::string a(1000, 'a');
  const std::string b(511, 'b');
  // The CR ends one buffer fill and its LF begins the next.
  Put("SPOOL/L.DAT", b + "\r\n" + a + "\r\n" + "z");
  files_->OPENLINES("L.DAT", 2);
  EXPECT_EQ(files_->READLINE(2), b);
  EXPECT_EQ(files_->READLINE(2), a);
  EXPECT_EQ(files_->READLINE(2), "z");
  EXPECT_EQ(files_->ATEND(2), kTrue);
  // One read per 512 bytes, and the one that finds the end.
  EXPECT_EQ(log_->Count("read 512"), 4);
}

TEST_F(FilesTest, EndOfDataStaysSetWhenTheFileGrows) {
  Put("SPOOL/L.DAT", "A\r\n");
  files_->OPENLINES("L.DAT", 2);
  EXPECT_EQ(files_->READLINE(2), "A");
  EXPECT_EQ(files_->ATEND(2), kTrue);
  // Reads made so far; the count has to be the same after the file has grown.
  const int reads = log_->Count("read");
  Put("SPOOL/L.DAT", "A\r\nB\r\n");
  EXPECT_EQ(files_->ATEND(2), kTrue);
  EXPECT_EQ(StopOf([&] { files_->READLINE(2); }), E(62));
  EXPECT_EQ(log_->Count("read"), reads);
}

TEST_F(FilesTest, ModeAndNumberErrors) {
  Put("SPOOL/L.DAT", "A\r\n");
  files_->OPENAPPEND("A.LOG", 3);
  files_->OPENBINARY("B.BIN", 4);
  files_->OPENLINES("L.DAT", 2);
  // The append file on number 3 answers READLINE with 62 but ATEND with 54, so the two do not
  // share one mode error.
  EXPECT_EQ(StopOf([&] { files_->READLINE(3); }), E(62));
  EXPECT_EQ(StopOf([&] { files_->READLINE(4); }), E(54));
  EXPECT_EQ(StopOf([&] { files_->ATEND(3); }), E(54));
  EXPECT_EQ(StopOf([&] { files_->WRITELINE(2, "x"); }), E(54));
  std::string buffer(4, 'x');
  EXPECT_EQ(StopOf([&] { files_->READBLOCK(2, buffer); }), E(54));
  EXPECT_EQ(StopOf([&] { files_->WRITEBLOCK(3, buffer); }), E(54));
  for (int32_t n : {0, 1, 256, -1, 70000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(StopOf([&] { files_->READLINE(n); }), E(52));
    EXPECT_EQ(StopOf([&] { files_->ATEND(n); }), E(52));
    EXPECT_EQ(StopOf([&] { files_->WRITELINE(n, "x"); }), E(52));
    EXPECT_EQ(StopOf([&] { files_->READBLOCK(n, buffer); }), E(52));
    EXPECT_EQ(StopOf([&] { files_->WRITEBLOCK(n, buffer); }), E(52));
    EXPECT_EQ(StopOf([&] { files_->FILELENGTH(n); }), E(52));
    EXPECT_EQ(StopOf([&] { files_->FILEHANDLE(n); }), E(52));
  }
}

TEST_F(FilesTest, WriteLineBytesAndBuffering) {
  files_->OPENAPPEND("A.LOG", 3);
  files_->WRITELINE(3, "X");
  EXPECT_EQ(log_->Count("write"), 0);  // held in the buffer
  EXPECT_EQ(files_->FILELENGTH(3), 3);   // written before the length is taken
  EXPECT_EQ(Get("SPOOL/A.LOG"), "X\r\n");
  // 602 bytes with CR LF, more than the buffer holds, yet it must arrive in one piece.
  const std::string text600(600, 'q');
  files_->WRITELINE(3, text600);
  files_->WRITELINE(3, "\x1a" "end");
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/A.LOG"), "X\r\n" + text600 + "\r\n\x1a" "end\r\n");
}

TEST_F(FilesTest, WriteLineFlushesAFullBufferAndWritesALongRestDirectly) {
  files_->OPENAPPEND("A.LOG", 3);
  const std::string first(510, 'a');  // with CR LF: exactly one full buffer
  files_->WRITELINE(3, first);
  // A buffer that is exactly full is still held; it goes out when the next line needs room.
  EXPECT_EQ(log_->Count("write"), 0);
  const std::string second(1200, 'b');
  files_->WRITELINE(3, second);
  // The full buffer, then the whole rest of 1202 bytes in one write.
  EXPECT_EQ(log_->Count("write 512"), 1);
  EXPECT_EQ(log_->Count("write 1202"), 1);
  files_->WRITELINE(3, "c");
  files_->CLOSEFILES({3});
  // "c" with CR LF makes 3 bytes, written by the close.
  EXPECT_EQ(log_->Count("write 3"), 1);
  EXPECT_EQ(Get("SPOOL/A.LOG"), first + "\r\n" + second + "\r\nc\r\n");
}

TEST_F(FilesTest, WriteLineSplitsAcrossTheBufferWithoutSplittingTheLine) {
  files_->OPENAPPEND("A.LOG", 3);
  std::string expected;
  // Lengths run from 0 to 36, so line ends and buffer ends drift apart and some lines straddle two
  // writes.
  for (int i = 0; i < 100; ++i) {
    const std::string line(i % 37, static_cast<char>('a' + i % 26));
    files_->WRITELINE(3, line);
    expected += line + "\r\n";
  }
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/A.LOG"), expected);
  // The lines add up to 1857 bytes: three full buffers of 512, and a rest of 321 that the close
  // writes and this count leaves out.
  EXPECT_EQ(log_->Count("write 512"), static_cast<int>(expected.size() / 512));
}

// Content of the file before the open, and what it must hold once one line has been appended and
// the file closed.
struct AppendCase {
  std::string before;
  std::string after;  // after WRITELINE "NEW"
};

class AppendPosition : public FilesTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendPosition, WritesFromThePosition) {
  Put("SPOOL/A.LOG", GetParam().before);
  files_->OPENAPPEND("A.LOG", 3);
  files_->WRITELINE(3, "NEW");
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/A.LOG"), GetParam().after);
}

const std::string k200(200, 'x');
const std::string k127(127, 'y');

// Appending starts at the first 0x1A found in the tail, or at the end of the file if there is
// none, and the file is not cut there. In "ab\x1acdefghijkl" the mark is at offset 2, and the five
// bytes of "NEW\r\n" replace it and "cdef", leaving "ghijkl". A mark followed by 127 bytes is the
// first of the last 128 and is found; with one more byte behind it, it is out of reach and stays
// as text.
INSTANTIATE_TEST_SUITE_P(
    Files, AppendPosition,
    ::testing::Values(AppendCase{"", "NEW\r\n"}, AppendCase{"old\r\n", "old\r\nNEW\r\n"},
                      AppendCase{"old\r\n\x1a", "old\r\nNEW\r\n"},
                      // Bytes behind the mark beyond the new text keep their values.
                      AppendCase{"ab\x1a" "cdefghijkl", "abNEW\r\nghijkl"},
                      AppendCase{"\x1a\x1a", "NEW\r\n"},
                      // Only the last 128 bytes are searched.
                      AppendCase{"\x1a" + k200, "\x1a" + k200 + "NEW\r\n"},
                      AppendCase{"\x1a" + k127, "NEW\r\n" + k127.substr(4)},
                      AppendCase{"\x1az" + k127, "\x1az" + k127 + "NEW\r\n"}));

// The size of the file does not matter to the search: 5000 bytes without a mark still cost a
// single read of 128.
TEST_F(FilesTest, AppendReadsAtMostTheLast128Bytes) {
  Put("SPOOL/A.LOG", std::string(5000, 'x'));
  files_->OPENAPPEND("A.LOG", 3);
  EXPECT_EQ(log_->Count("read 128"), 1);
  EXPECT_EQ(log_->Count("read"), 1);
}

}  // namespace
}  // namespace tw_files_test
