// Which cause a stop's line names: the listing's failure first (every stop
// after it follows from it), then what the program found itself, then the
// machine's failed call, then the error's own text; nothing for a break.
#include "stop/cause_line.h"

#include <gtest/gtest.h>

#include "fail/errors.h"

namespace {

fail::Raised Stop(uint8_t number, std::string detail = {}) {
  return fail::Raised{fail::ErrorCode(number), fail::Where::current(), 0, std::move(detail)};
}

TEST(CauseLine, ThePrecedenceOfCauses) {
  const dos::Cause open{"open", "D:\\OUT\\X.MSG",           "/srv/out/x.msg", {},
                        {},     "No such file or directory"};
  const dos::Cause list{"list", "S:\\IN", "/srv/in", {}, {}, "Permission denied"};
  const dos::Cause none;
  struct Case {
    fail::Raised raised;
    dos::Cause failure, listing;
    std::string line;
  };
  const Case cases[] = {
      {Stop(fail::kFileNotFound), open, none,
       "tarnwick: cannot open D:\\OUT\\X.MSG (/srv/out/x.msg): No such file or directory"},
      {Stop(fail::kFileNotFound), open, list,
       "tarnwick: the source folder could not be listed: cannot list S:\\IN (/srv/in): Permission "
       "denied"},
      {Stop(fail::kPermissionDenied, "the source changed"), open, none,
       "tarnwick: the source changed"},
      {Stop(fail::kOutOfMemory), none, none, "tarnwick: out of memory"},
      {Stop(fail::kOverflow), none, none, "tarnwick: Overflow (no file of the host failed)"},
      {fail::Raised{fail::kBreakCode, fail::Where::current()}, open, list, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stop::CauseLine(c.raised, c.failure, c.listing), c.line);
}

TEST(CauseLine, ARenameNamesBothSides) {
  const dos::Cause rename{"rename", "C:\\IN\\A", "/in/a", "C:\\OUT\\A", "/out/a", "File exists"};
  EXPECT_EQ(stop::CauseText(rename),
            "cannot rename C:\\IN\\A (/in/a) to C:\\OUT\\A (/out/a): File exists");
}

}  // namespace
