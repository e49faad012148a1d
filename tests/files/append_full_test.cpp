// An appending file on a full disk: the short write is cut back, so the file
// ends where the failed output began and a later append starts a clean line.
#include <gtest/gtest.h>

#include "fail/errors.h"
#include "files_fixture.h"

namespace tw_files_test {
namespace {

class AppendFull : public FilesTest {};

TEST_F(AppendFull, ShortWriteAtTheCloseLeavesNoTornLine) {
  Put("SPOOL/LOG.TXT", "earlier\r\n");
  for (const size_t through : {size_t{1}, size_t{7}, size_t{20}}) {
    SCOPED_TRACE(through);
    files_->OPENAPPEND("LOG.TXT", 3);
    files_->WRITELINE(3, "a line that the disk has no room for");
    ShortWrites(through, 1);
    EXPECT_RAISES(files_->CLOSEFILES({3}), E(fail::kDiskFull));
    EXPECT_EQ(Get("SPOOL/LOG.TXT"), "earlier\r\n");
  }
  files_->OPENAPPEND("LOG.TXT", 3);
  files_->WRITELINE(3, "next");
  files_->CLOSEFILES({3});
  EXPECT_EQ(Get("SPOOL/LOG.TXT"), "earlier\r\nnext\r\n");
}

// A line longer than the buffer: the full buffer goes out first, and falls
// short.
TEST_F(AppendFull, ShortWriteOfAFullBufferLeavesNoTornLine) {
  Put("SPOOL/LOG.TXT", "earlier\r\n");
  files_->OPENAPPEND("LOG.TXT", 3);
  ShortWrites(30, 1);
  EXPECT_RAISES(files_->WRITELINE(3, std::string(1400, 'x')), E(fail::kDiskFull));
  files_->CloseAll();
  EXPECT_EQ(Get("SPOOL/LOG.TXT"), "earlier\r\n");
}

}  // namespace
}  // namespace tw_files_test
