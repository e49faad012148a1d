// Line files read: the lines and the end test, buffer fills, and the
// errors of a wrong mode or file number.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

using files::kFalse;
using files::kTrue;

// Reads line files through OPENLINES, READLINE and ATEND and checks the text of the lines, the end
// of the data and the errors. ReadLines takes one LinesCase at a time, writes its content to the
// host and expects exactly its lines. The remaining tests count the machine's reads to show how
// the buffer is filled and that the end, once found, is remembered, then try wrong modes and
// numbers.
struct LinesCase {
  std::string content;
  std::vector<std::string> lines;
};

class ReadLines : public FilesTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ReadLines, GivesTheLinesThenTheEnd) {
  Put("SPOOL/L.DAT", GetParam().content);
  files_->OPENLINES("L.DAT", 2);
  for (const auto& expected : GetParam().lines) {
    // An early end leaves the test here, before READLINE could raise 62 out of the loop.
    ASSERT_EQ(files_->ATEND(2), kFalse);
    EXPECT_EQ(files_->READLINE(2), expected);
  }
  EXPECT_EQ(files_->ATEND(2), kTrue);
  EXPECT_RAISES(files_->READLINE(2), E(62));
  EXPECT_EQ(files_->ATEND(2), kTrue);
}

// A CR ends a line and takes one following LF with it. A LF without a CR before it is text, and so
// is a CR directly after such a LF: "A\n\r\rB" gives "A\n\r" and "B". NUL is dropped, and 0x1A
// ends the data even right after a CR.
INSTANTIATE_TEST_SUITE_P(
    Contents, ReadLines,
    ::testing::Values(LinesCase{"A\r\nB\r\n", {"A", "B"}}, LinesCase{"A\rB", {"A", "B"}},
                      LinesCase{"A\nB\r\n", {"A\nB"}}, LinesCase{"\r\n", {""}},
                      LinesCase{"\r\n\r\nX", {"", "", "X"}},
                      LinesCase{std::string("A\0B\r\n", 5), {"AB"}},
                      LinesCase{"A\x1a"
                                "B",
                                {"A"}},
                      LinesCase{"A\r\x1a"
                                "B\r\n",
                                {"A"}},
                      LinesCase{"last", {"last"}}, LinesCase{"", {}},
                      LinesCase{"\x1a"
                                "ABC",
                                {}},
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
  const int reads = log_->Count("read");
  Put("SPOOL/L.DAT", "A\r\nB\r\n");
  EXPECT_EQ(files_->ATEND(2), kTrue);
  EXPECT_RAISES(files_->READLINE(2), E(62));
  // An unchanged count shows that the answers came from the remembered end, not from another look
  // at the file.
  EXPECT_EQ(log_->Count("read"), reads);
}

TEST_F(FilesTest, ModeAndNumberErrors) {
  Put("SPOOL/L.DAT", "A\r\n");
  files_->OPENAPPEND("A.LOG", 3);
  files_->OPENBINARY("B.BIN", 4);
  files_->OPENLINES("L.DAT", 2);
  // Reading a line from an append file counts as reading past the end, 62, where a binary file
  // gives the mode error 54.
  EXPECT_RAISES(files_->READLINE(3), E(62));
  EXPECT_RAISES(files_->READLINE(4), E(54));
  EXPECT_RAISES(files_->ATEND(3), E(54));
  EXPECT_RAISES(files_->WRITELINE(2, "x"), E(54));
  std::string buffer(4, 'x');
  EXPECT_RAISES(files_->READBLOCK(2, buffer), E(54));
  EXPECT_RAISES(files_->WRITEBLOCK(3, buffer), E(54));
  // 1 is a valid number that is not open; the others are out of range. Both kinds give 52.
  for (int32_t n : {0, 1, 256, -1, 70000}) {
    SCOPED_TRACE(n);
    EXPECT_RAISES(files_->READLINE(n), E(52));
    EXPECT_RAISES(files_->ATEND(n), E(52));
    EXPECT_RAISES(files_->WRITELINE(n, "x"), E(52));
    EXPECT_RAISES(files_->READBLOCK(n, buffer), E(52));
    EXPECT_RAISES(files_->WRITEBLOCK(n, buffer), E(52));
    EXPECT_RAISES(files_->FILELENGTH(n), E(52));
    EXPECT_RAISES(files_->FILEHANDLE(n), E(52));
  }
}

// A file opened after another was closed part way takes up the record the
// first one left: it reads its own lines from its start, and a file appended
// to after one left bytes unwritten in the buffer writes only its own.
TEST_F(FilesTest, AFileOpenedAfterOneClosedPartWayStartsAfresh) {
  Put("SPOOL/A.DAT", "A1\r\nA2\r\nA3\r\n");
  Put("SPOOL/B.DAT", "B1\r\n");
  files_->OPENLINES("A.DAT", 2);
  EXPECT_EQ(files_->READLINE(2), "A1");
  files_->CLOSEFILES({2});
  files_->OPENLINES("B.DAT", 2);
  EXPECT_EQ(files_->ATEND(2), kFalse);
  EXPECT_EQ(files_->READLINE(2), "B1");
  EXPECT_EQ(files_->ATEND(2), kTrue);
  files_->CLOSEFILES({2});
  files_->OPENAPPEND("C.DAT", 3);
  files_->WRITELINE(3, "C1");
  files_->CLOSEFILES({3});
  files_->OPENAPPEND("D.DAT", 3);
  files_->WRITELINE(3, "D1");
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/C.DAT"), "C1\r\n");
  EXPECT_EQ(Get("SPOOL/D.DAT"), "D1\r\n");
}

}  // namespace
}  // namespace tw_files_test
