/*
 * Checks the pieces of a log line as plain functions of their arguments, with no file or clock
 * involved. The switch, the date and the rebuilt name are tested alone, then the two finished
 * entries, where MovedEntry rebuilds the listed name itself. Entries carry no line end.
 */
#include "log/log_text.h"

#include <gtest/gtest.h>

namespace activity {
namespace {

TEST(LogText, SwitchIsOnForYesInAnyCaseAsAPrefix) {
  // The byte C5h is an E with its top bit set; it must not pass for one.
  const std::pair<const char*, bool> cases[] = {
      {"YES", true},        {"yes", true},   {"YeS", true},  {"YESTERDAY", true},
      {"yes please", true}, {"", false},     {"Y", false},   {"YE", false},
      {"NO", false},        {" YES", false}, {"YEZ", false}, {"Y\xC5S", false},
  };
  for (const auto& [loger, on] : cases) EXPECT_EQ(LoggingOn(loger), on) << '"' << loger << '"';
}

TEST(LogText, DateIsMonthDayYearWithLeadingZeros) {
  EXPECT_EQ(DateText({1997, 7, 3, 4}), "07-03-1997");
  EXPECT_EQ(DateText({2004, 1, 9, 5}), "01-09-2004");
  EXPECT_EQ(DateText({2099, 12, 31, 4}), "12-31-2099");
  EXPECT_EQ(DateText({1980, 1, 1, 2}), "01-01-1980");
}

// The result is characters 1 to 8, a dot, then everything from character 10. In "ABCDEFG.XYZ"
// character 9, the X, is dropped and the typed dot stays in the base.
TEST(LogText, NameIsRebuiltByPosition) {
  const std::pair<const char*, const char*> cases[] = {
      {"0000012A.MSG", "0000012A.MSG"},
      {"AB.TXT", "AB.TXT."},  // character 10 onwards does not exist
      {"ABCDEFGH", "ABCDEFGH."},
      {"ABCDEFGH.X", "ABCDEFGH.X"},
      {"ABC.D", "ABC.D."},
      {"ABCDEFG.XYZ", "ABCDEFG..YZ"},  // a seven-character base: the dot is character 8
      {"", "."},
  };
  for (const auto& [a1, name] : cases) EXPECT_EQ(LoggedName(a1), name) << a1;
}

TEST(LogText, Entries) {
  EXPECT_EQ(MovedEntry("07-03-1997", "09:05:07", "C:\\SPOOL\\IN", "0000012A.MSG", "D:\\SPOOL\\OUT"),
            "07-03-1997 09:05:07 Moved C:\\SPOOL\\IN\\0000012A.MSG to D:\\SPOOL\\OUT");
  // Directories are taken as given: nothing trimmed, nothing normalised.
  EXPECT_EQ(MovedEntry("d", "t", "C:\\", "AB.TXT", ""), "d t Moved C:\\\\AB.TXT. to ");
  EXPECT_EQ(NothingLeftEntry("01-09-2004", "24:00:00"), "01-09-2004 24:00:00 Nothing left to move");
}

}  // namespace
}  // namespace activity
