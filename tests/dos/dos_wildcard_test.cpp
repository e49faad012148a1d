// DOS wildcard matching of a name against a pattern, as a table.
#include "dos/dos_wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
  std::string pattern;
  std::string name;
  bool match;
};

TEST(DosWildcard, MatchTable) {
  const MatchCase cases[] = {
      {"*.*", "ABC.TXT", true},
      {"*.*", "ABC", true},
      {"*", "ABC.TXT", true},
      {"*", "ABC", true},
      {"0*", "0000012A.MSG", true},
      {"0*", "10000000.MSG", false},
      {"0*.*", "0000012A.MSG", true},
      {"**", "X.Y", true},
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"A?.TXT", "AB.TX", false},
      {"ABC", "ABC", true},
      {"ABC", "ABC.TXT", false},
      {"ABC.*", "ABC", true},
      {"ABC.*", "ABC.TXT", true},
      {"*.MSG", "X.MSG", true},
      {"*.MSG", "X.TXT", false},
      {"A*B", "AXXB", true},  // * fills the rest of the name part: the B after it is ignored
      {"BROSKETT.DAT", "BROSKETT.DAT", true},
      {"BROSKETT.DAT", "BROSKETT.DA", false},
      {"?", "", true},  // DOS matches ? against the blank padding
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos::MatchDosPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

}  // namespace
