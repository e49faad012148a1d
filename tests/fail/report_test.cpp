// The report's bytes and the addresses of the failing places.
#include "fail/report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fail/errors.h"
#include "fail/raise.h"

namespace {

using fail::CodeAddress;
using fail::ErrorCode;
using fail::ReportText;

struct ReportCase {
  uint16_t reason;
  uint16_t line;
  CodeAddress address;
  std::string text;
};

class ReportTextTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextTest, WritesThePiecesInOrder) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(ReportText(c.reason, c.line, c.address), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ReportTextTest,
    testing::Values(
        ReportCase{ErrorCode(58),
                   1,
                   {0x1A2B, 0x0C3D},
                   "\r\nFile already exists in line 1 of module TARNWICK at address 1A2B:0C3D\r\n"},
        ReportCase{ErrorCode(61),
                   283,
                   {0x0000, 0x000F},
                   "\r\nDisk full in line 283 of module TARNWICK at address 0000:000F\r\n"},
        ReportCase{ErrorCode(76),
                   270,
                   {0xFFFF, 0xABCD},
                   "\r\nPath not found in line 270 of module TARNWICK at address FFFF:ABCD\r\n"},
        // Numbers with no entry, and the fallback's own code, show the fallback.
        ReportCase{ErrorCode(1),
                   1,
                   {0x1000, 0x0001},
                   "\r\nUnprintable error in line 1 of module TARNWICK at address 1000:0001\r\n"},
        ReportCase{ErrorCode(255),
                   1,
                   {0x1000, 0x0001},
                   "\r\nUnprintable error in line 1 of module TARNWICK at address 1000:0001\r\n"},
        // Internal conditions below 9400h get the whole report.
        ReportCase{0x9007,
                   1,
                   {0x2000, 0x0100},
                   "\r\nOut of stack space in line 1 of module TARNWICK at address 2000:0100\r\n"},
        // Memory damage: the text between two line ends, nothing else.
        ReportCase{0x9803, 1, {0x2000, 0x0100}, "\r\nDOS memory-arena error\r\n"},
        ReportCase{0x9804, 1, {0x2000, 0x0100}, "\r\nFar heap corrupt\r\n"},
        // No mark before the place: the text stands for the number and " of ".
        ReportCase{
            ErrorCode(6),
            0,
            {0x1234, 0x5678},
            "\r\nOverflow in line No line number in module TARNWICK at address 1234:5678\r\n"}));

TEST(CodeAddressTest, FourCapitalHexDigitsEach) {
  EXPECT_EQ(fail::Hex4(0), "0000");
  EXPECT_EQ(fail::Hex4(0x0abc), "0ABC");
  EXPECT_EQ(fail::Hex4(0xFFFF), "FFFF");
}

TEST(CodeAddressTest, EveryPlaceOfAFileHasItsOwnStableAddress) {
  std::set<std::pair<uint16_t, uint16_t>> seen;
  for (uint32_t line = 1; line <= 500; ++line) {
    for (uint32_t column = 1; column <= 120; ++column) {
      const CodeAddress a = fail::PlaceAddress("/src/run/driver.cpp", line, column);
      EXPECT_TRUE(seen.insert({a.segment, a.offset}).second) << line << ":" << column;
    }
  }
  const CodeAddress a = fail::PlaceAddress("/a/src/run/driver.cpp", 14, 9);
  const CodeAddress b = fail::PlaceAddress("/b/src/run/driver.cpp", 14, 9);
  EXPECT_EQ(a.segment, b.segment);  // the build's folder does not move the code
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_NE(fail::PlaceAddress("/src/transfer/block_copy.cpp", 14, 9).segment, a.segment);
}

}  // namespace
