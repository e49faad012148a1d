/*
 * Checks the message table from two sides. Walks over the entries test what holds for the table as
 * a whole: counts by class, unique codes, rising error numbers and the layout of the startup
 * texts. Lookups by error number and by full code then compare single texts, including the
 * fallback for codes without an entry. Both sides rest on the same code layout, the class in the
 * high byte and the number in the low byte.
 */
#include "fail/message_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fail/errors.h"
#include "fail/raise.h"

namespace fail {
namespace {

TEST(MessageTable, HoldsSeventyThreeEntriesInTheirClasses) {
  const auto table = MessageTable();
  ASSERT_EQ(table.size(), 73u);
  // Keyed by the high byte of the code. The expected counts add up to the table's size: 44 + 10 +
  // 8 + 11 = 73.
  std::map<uint8_t, int> per_class;
  for (const Message& m : table) ++per_class[m.code >> 8];
  EXPECT_EQ(per_class[kClassError], 44);
  EXPECT_EQ(per_class[kClassReport], 10);
  EXPECT_EQ(per_class[kClassString] + per_class[kClassLine] + per_class[kClassMemory], 8);
  EXPECT_EQ(per_class[kClassStartup], 11);
  // Reading a class with [] above adds it with a count of 0 if it had no entry, so this size shows
  // that no seventh class exists, not that each of the six is filled.
  EXPECT_EQ(per_class.size(), 6u);
}

TEST(MessageTable, NoCodeTwiceAndNoEmptyTextOrEndMarker) {
  std::set<uint16_t> seen;
  for (const Message& m : MessageTable()) {
    // insert gives false in second when the code is already there, which is how a duplicate shows.
    EXPECT_TRUE(seen.insert(m.code).second) << std::hex << m.code;
    EXPECT_FALSE(m.text.empty()) << std::hex << m.code;
    EXPECT_EQ(m.text.find('\0'), std::string_view::npos) << std::hex << m.code;
    EXPECT_NE(m.code, 0xFFFF);
  }
}

TEST(MessageTable, NumberedErrorsComeInOrderOfNumber) {
  uint16_t last = 0;
  for (const Message& m : MessageTable()) {
    // Entries of other classes leave `last` alone, so they may stand between the errors. The class
    // byte is equal for those compared, so the codes rise exactly as the numbers do.
    if ((m.code >> 8) != kClassError) continue;
    EXPECT_GT(m.code, last);
    last = m.code;
  }
}

struct ErrorCase {
  uint8_t number;
  std::string_view text;
};

// Every error this system raises, the texts it carries but never raises
// (with their odd spellings), and numbers without an entry.
const ErrorCase kErrors[] = {
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kSubscriptOutOfRange, "Subscript out of range"},
    {kDivisionByZero, "Division by zero"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIOError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kRenameAcrossDisks, "Rename across disks"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {80, "Feature removed"},
    {255, "Unprintable error"},
    // No entry: the fallback.
    {0, "Unprintable error"},
    {1, "Unprintable error"},
    {8, "Unprintable error"},
    {60, "Unprintable error"},
    {81, "Unprintable error"},
    {254, "Unprintable error"},
};

TEST(MessageTable, ErrorTextsByNumber) {
  for (const ErrorCase& c : kErrors) {
    // Both ways in must agree, by bare number and by full code. The cast makes a failure print the
    // number, since a uint8_t would stream as a character.
    EXPECT_EQ(ErrorText(c.number), c.text) << int(c.number);
    EXPECT_EQ(MessageText(ErrorCode(c.number)), c.text) << int(c.number);
  }
}

TEST(MessageTable, OtherClassesByCode) {
  // 0x9001 and 0x9A01 share their class with real entries such as 0x9007 and 0x9A00, so the lookup
  // has to match the whole code and not just the class.
  const std::pair<uint16_t, std::string_view> cases[] = {
      {kBreakCode, "*Break*"},
      {0x8000, " in "},
      {0x8001, "line "},
      {0x8002, " of "},
      {0x8003, "module "},
      {0x8004, " at address "},
      {0x800E, "Hit any key to return to system"},
      {0x9007, "Out of stack space"},
      {0x9400, "No line number in "},
      {0x9802, "Out of memory"},
      {0x9803, "DOS memory-arena error"},
      {0x9804, "Far heap corrupt"},
      {0x9A00, "R6000\r\n- stack overflow\r\n"},
      {0x9A04, "R6004\r\n- DOS 2.10 or later required"},
      {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
      {0x9AFF, "\r\nrun-time error "},
      // Codes with no entry get the fallback too.
      {0x9001, "Unprintable error"},
      {0x9A01, "Unprintable error"},
      {0xFFFF, "Unprintable error"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(MessageText(code), text) << std::hex << code;
}

TEST(MessageTable, StartupTextsCarryTheirNumberInTheCode) {
  for (const Message& m : MessageTable()) {
    if ((m.code >> 8) != kClassStartup || m.code == kMsgRunTimeError) continue;
    // The low byte counts up from 6000: 0x9A0F gives 6000 + 15, and its text starts with R6015.
    const int r = 6000 + (m.code & 0xFF);
    // Nine characters are the R, four digits and the four of "\r\n- ". A shorter text ends the
    // test here, before the index and substr calls below rely on that length.
    ASSERT_GE(m.text.size(), 9u);
    EXPECT_EQ(m.text[0], 'R');
    EXPECT_EQ(m.text.substr(1, 4), std::to_string(r));
    EXPECT_EQ(m.text.substr(5, 4), "\r\n- ");
    // Compares two truths, so it checks both directions: R6004 must lack the closing line end and
    // the others must have it.
    EXPECT_EQ(m.text.ends_with("\r\n"), m.code != kMsgR6004) << std::hex << m.code;
  }
}

}  // namespace
}  // namespace fail
