// Code page 437 and UTF-16 both ways.
#include "dos/cp437_text.h"

#include <gtest/gtest.h>

namespace dos {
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

}  // namespace
}  // namespace dos
