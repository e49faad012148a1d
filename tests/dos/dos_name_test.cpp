// The DOS form of a typed name and of a host name, as tables.
#include <gtest/gtest.h>

#include <string>

#include "dos/dos_name.h"

namespace {

// The fields out and wildcard count only where ok is true; for a refused name the test does not
// look at what was left in the output.
struct FormCase {
  std::string in;
  bool ok;
  std::string out;
  bool wildcard;
};

TEST(DosName, FormComponentTable) {
  // Without a dot, the characters after the eighth become the extension, cut to three:
  // longfilename gives LONGFILE.NAM and loses its last e. A typed extension is cut the same way,
  // so a.text gives A.TEX. Bytes from 80h, such as 82h, pass unchanged while ASCII letters become
  // capitals.
  const FormCase cases[] = {
      {"0000012a.msg", true, "0000012A.MSG", false},
      {"alexander", true, "ALEXANDE.R", false},
      {"longfilename", true, "LONGFILE.NAM", false},
      {"a.text", true, "A.TEX", false},
      {"ABCDEFGH", true, "ABCDEFGH", false},
      {"abcdefghi.txt", false, "", false},  // the explicit dot is then the second
      {"a.b.c", false, "", false},
      {".profile", false, "", false},
      {".", false, "", false},
      {"..", false, "", false},
      {"", false, "", false},
      {"x+y.txt", false, "", false},
      {"a b.txt", true, "A B.TXT", false},
      {"\x82t\xe9.txt", true, "\x82T\xE9.TXT", false},
      {"tab\there", false, "", false},
      {"back\\slash", false, "", false},
      {"0*", true, "0*", true},
      {"a?.txt", true, "A?.TXT", true},
      {"abc.", true, "ABC.", false},
      {"ABCDEFGH.TXTX", true, "ABCDEFGH.TXT", false},
  };
  for (const FormCase& c : cases) {
    std::string out;
    bool wild = false;
    EXPECT_EQ(dos::FormComponent(c.in, out, &wild), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
      EXPECT_EQ(wild, c.wildcard) << c.in;
    }
  }
}

TEST(DosName, EveryRefusedByteRefuses) {
  // Each byte follows a valid letter, so the refusal can only come from that byte. The null
  // pointer shows that the wildcard output may be left out.
  for (char c : std::string("\"+,:;<=>[]|\x01\x1f")) {
    std::string out;
    EXPECT_FALSE(dos::FormComponent(std::string("A") + c, out, nullptr))
        << int(static_cast<unsigned char>(c));
  }
  std::string out;
  EXPECT_FALSE(dos::HostNameForm("a*b", out));  // a host name with a wildcard is invisible
  EXPECT_TRUE(dos::HostNameForm("readme", out));
  EXPECT_EQ(out, "README");
}

}  // namespace
