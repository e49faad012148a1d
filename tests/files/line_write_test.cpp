// Line files written: the bytes of a line, the buffer and when it goes
// out, and the append position with its end-of-text rule.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

TEST_F(FilesTest, WriteLineBytesAndBuffering) {
  files_->OPENAPPEND("A.LOG", 3);
  files_->WRITELINE(3, "X");
  EXPECT_EQ(log_->Count("write"), 0);   // held in the buffer
  EXPECT_EQ(files_->FILELENGTH(3), 3);  // written before the length is taken
  // Written, but published only at its close.
  EXPECT_EQ(Seen("A.LOG"), "X\r\n");
  EXPECT_FALSE(Exists("SPOOL/A.LOG"));
  const std::string text600(600, 'q');
  files_->WRITELINE(3, text600);
  files_->WRITELINE(3,
                    "\x1a"
                    "end");
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/A.LOG"), "X\r\n" + text600 +
                                    "\r\n\x1a"
                                    "end\r\n");
}

TEST_F(FilesTest, WriteLineFlushesAFullBufferAndWritesALongRestDirectly) {
  files_->OPENAPPEND("A.LOG", 3);
  const std::string first(510, 'a');  // with CR LF: exactly one full buffer
  files_->WRITELINE(3, first);
  EXPECT_EQ(log_->Count("write"), 0);
  const std::string second(1200, 'b');
  files_->WRITELINE(3, second);
  // The full buffer, then the whole rest of 1202 bytes in one write.
  EXPECT_EQ(log_->Count("write 512"), 1);
  EXPECT_EQ(log_->Count("write 1202"), 1);
  files_->WRITELINE(3, "c");
  files_->CLOSEFILES({3});
  EXPECT_EQ(log_->Count("write 3"), 1);
  EXPECT_EQ(Get("SPOOL/A.LOG"), first + "\r\n" + second + "\r\nc\r\n");
}

TEST_F(FilesTest, WriteLineSplitsAcrossTheBufferWithoutSplittingTheLine) {
  files_->OPENAPPEND("A.LOG", 3);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string line(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26));
    files_->WRITELINE(3, line);
    expected += line + "\r\n";
  }
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/A.LOG"), expected);
  EXPECT_EQ(log_->Count("write 512"), static_cast<int>(expected.size() / 512));
}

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

INSTANTIATE_TEST_SUITE_P(
    Files, AppendPosition,
    ::testing::Values(AppendCase{"", "NEW\r\n"}, AppendCase{"old\r\n", "old\r\nNEW\r\n"},
                      AppendCase{"old\r\n\x1a", "old\r\nNEW\r\n"},
                      // Bytes behind the mark beyond the new text keep their values.
                      AppendCase{"ab\x1a"
                                 "cdefghijkl",
                                 "abNEW\r\nghijkl"},
                      AppendCase{"\x1a\x1a", "NEW\r\n"},
                      // Only the last 128 bytes are searched.
                      AppendCase{"\x1a" + k200, "\x1a" + k200 + "NEW\r\n"},
                      AppendCase{"\x1a" + k127, "NEW\r\n" + k127.substr(4)},
                      AppendCase{"\x1az" + k127, "\x1az" + k127 + "NEW\r\n"}));

TEST_F(FilesTest, AppendReadsAtMostTheLast128Bytes) {
  Put("SPOOL/A.LOG", std::string(5000, 'x'));
  files_->OPENAPPEND("A.LOG", 3);
  EXPECT_EQ(log_->Count("read 128"), 1);
  EXPECT_EQ(log_->Count("read"), 1);
}

}  // namespace
}  // namespace tw_files_test
