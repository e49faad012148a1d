// Code page 437 and UTF-16 both ways, and the command tail taken from the
// command line as it stands.
#include <gtest/gtest.h>

#include "dos/win/win_dos.h"
#include "dos/win/win_text.h"

namespace dos::win {
namespace {

TEST(Cp437Text, EveryCodeComesBackAsItWent) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string back;
  ASSERT_TRUE(Cp437FromWide(WideFrom437(all), back));
  EXPECT_EQ(back, all);
}

TEST(Cp437Text, HighCodesAreTheirCharacters) {
  EXPECT_EQ(WideFrom437("CAF\x82"), L"CAF\u00e9");
  EXPECT_EQ(WideFrom437("\x81"
                        "BER"),
            L"\u00fc"
            L"BER");
  EXPECT_EQ(WideFrom437("\xB0\xDB"), L"\u2591\u2588");
  // Control bytes stay controls in text (the screen draws them otherwise).
  EXPECT_EQ(WideFrom437("A\tB\r\n"), L"A\tB\r\n");
}

TEST(Cp437Text, ACharacterOutsideTheCodePageIsRefused) {
  std::string out;
  EXPECT_FALSE(Cp437FromWide(L"\u65e5\u672c.TXT", out));
  EXPECT_EQ(out, "??.TXT");
  EXPECT_FALSE(Cp437FromWide(L"\u00c0", out));  // A with grave accent: not in 437
  EXPECT_EQ(Cp437Lossy(L"x\u20acy"), "x?y");
}

TEST(CommandTail, IsWhatFollowsTheProgramNameUnchanged) {
  struct Case {
    const wchar_t* line;
    const wchar_t* tail;
  } cases[] = {
      {L"tarnwick.exe C:\\IN D:\\OUT 0", L" C:\\IN D:\\OUT 0"},
      {L"\"C:\\Program Files\\tw\\tarnwick.exe\" C:\\IN D:\\OUT", L" C:\\IN D:\\OUT"},
      // Quotation marks do not group words: they reach the program.
      {L"tarnwick \"C:\\MY IN\" D:\\OUT", L" \"C:\\MY IN\" D:\\OUT"},
      {L"tarnwick", L""},
      {L"\"tarnwick.exe\"", L""},
      {L"tarnwick\tC:\\IN   D:\\OUT\t", L"\tC:\\IN   D:\\OUT\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(TailOfCommandLine(c.line), c.tail) << Cp437Lossy(c.line);
}

}  // namespace
}  // namespace dos::win
