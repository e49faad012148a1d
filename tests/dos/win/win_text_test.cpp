// The command tail taken from the command line as it stands.
#include <gtest/gtest.h>

#include "dos/cp437_text.h"
#include "dos/win/win_dos.h"

namespace dos::win {
namespace {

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
