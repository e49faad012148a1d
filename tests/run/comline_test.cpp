/*
 * Tests how COMLINE splits the command tail into counted, capitalised words in fifteen slots, and
 * which step marks it passes on the way. TailDos supplies the tail. Tests of the result mostly go
 * through SplitTail, which calls COMLINE with a check that never stops it and copies the slots out
 * for comparison. Tests of the steps call COMLINE directly, with one check that records the marks
 * and another that raises at a chosen one.
 */
#include "run/comline.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/testing/null_dos.h"
#include "fail/errors.h"
#include "fail/raise.h"
#include "support/raised.h"

namespace run {
namespace {

class TailDos : public dos::NullDos {
 public:
  explicit TailDos(std::string tail) : tail_(std::move(tail)) {}
  std::string command_tail() override { return tail_; }

 private:
  std::string tail_;
};

// Records without raising, so the splitter runs to its end or to an error of its own, and the last
// mark is the step it reached.
class RecordingCheck : public fail::StepCheck {
 public:
  std::vector<uint16_t> marks;

 protected:
  void Check(uint16_t mark, fail::Where) override { marks.push_back(mark); }
};

// Raises the break stop at the first step that passes `mark`.
class BreakAtMark final : public fail::StepCheck {
 public:
  explicit BreakAtMark(uint16_t mark) : mark_(mark) {}

 protected:
  void Check(uint16_t mark, fail::Where where) override {
    if (mark == mark_) fail::RaiseCode(fail::kBreakCode, where);
  }

 private:
  uint16_t mark_;
};

struct Split {
  int16_t count = 0;
  std::vector<std::string> slots;  // slots 1 to 15
};

// The slots are taken by value: text put in them beforehand reaches COMLINE, while the caller's
// own stay as they were. Slot 1 ends up at index 0 of the result.
Split SplitTail(const std::string& tail, int16_t limit = 10, Slots slots = {}) {
  TailDos dos(tail);
  fail::NoStepCheck check;
  Split out;
  // A count no case expects, so a COMLINE that failed to set it would show even where the right
  // answer is 0.
  out.count = -99;
  COMLINE(out.count, slots, limit, dos, check);
  for (int i = 1; i <= Slots::kCount; ++i) out.slots.push_back(slots(i));
  return out;
}

// Pads with empty texts to fifteen, so a comparison also proves that the slots past the expected
// words were left empty.
std::vector<std::string> Filled(std::vector<std::string> first) {
  first.resize(Slots::kCount);
  return first;
}

struct TableCase {
  const char* name;
  std::string tail;
  int16_t count;
  std::vector<std::string> slots;
};

class ComlineTable : public testing::TestWithParam<TableCase> {};

TEST_P(ComlineTable, SplitsTheTail) {
  const TableCase& c = GetParam();
  const Split s = SplitTail(c.tail);
  EXPECT_EQ(s.count, c.count);
  EXPECT_EQ(s.slots, Filled(c.slots));
}

// These cases run with the default limit of 10 and empty slots. The limit counts words, not
// characters: in LastPermittedArgumentWhole the tenth word keeps all of JJJJ, and the scan stops
// only where kkkk would start.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComlineTable,
    testing::Values(
        TableCase{"Nothing", "", 0, {}}, TableCase{"OnlyBlanksAndTab", "  \t ", 0, {}},
        TableCase{"ThreeSettings",
                  " c:\\spool\\in d:\\spool\\out 0",
                  3,
                  {"C:\\SPOOL\\IN", "D:\\SPOOL\\OUT", "0"}},
        TableCase{"TabsAndTrailingBlanks", "\tC:\\IN\t\tD:\\OUT  ", 2, {"C:\\IN", "D:\\OUT"}},
        TableCase{"PunctuationIsOrdinary", " A,B;C=D/E", 1, {"A,B;C=D/E"}},
        TableCase{"QuotesDoNotGroup", " \"my dir\"", 2, {"\"MY", "DIR\""}},
        TableCase{"LimitDropsTheRest",
                  " a b c d e f g h i j k l",
                  10,
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
        TableCase{"LastPermittedArgumentWhole",
                  " a b c d e f g h i jjjj kkkk",
                  10,
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "JJJJ"}},
        TableCase{"HighBytesUnchanged", " \x82 x", 2, {"\x82", "X"}},
        // Only a to z change; bytes next to them in the code page stay.
        TableCase{"OnlyAsciiLettersChange", "`az{ \xE4\xC4@Z[", 2, {"`AZ{", "\xE4\xC4@Z["}},
        TableCase{"CarriageReturnEndsTheTail", "ab\rcd ef", 1, {"AB"}},
        TableCase{"LineFeedIsOrdinary", "a\nb c", 2, {"A\nB", "C"}}),
    [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// Only spaces count as leading blanks here: the tab after the first three spaces stays, with
// everything behind it. The explicit length of 3 carries the NUL into the string, and the text is
// cut there.
TEST(Comline, NormalisedTailDropsOnlyLeadingBlanks) {
  EXPECT_EQ(NormalisedTail("   \t x y  \t"), "\t X Y  \t");
  EXPECT_EQ(NormalisedTail("    "), "");
  EXPECT_EQ(NormalisedTail(std::string("a\0b", 3)), "A");
}

// Words are appended to what a slot holds, so AB and CD give ABCD. The count is 1 because it
// covers the words of this tail, not the slots in use.
TEST(Comline, AppendsToFilledSlotsAndLeavesTheOthers) {
  Slots slots;
  slots(1) = "AB";
  slots(2) = "X";
  slots(15) = "LAST";
  const Split s = SplitTail(" cd", 10, slots);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.slots, Filled({"ABCD", "X", "", "", "", "", "", "", "", "", "", "", "", "", "LAST"}));
}

TEST(Comline, LimitZeroStoresNothing) {
  const Split s = SplitTail(" a b c", 0);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.slots, Filled({}));
}

TEST(Comline, NulInsideTheTailEndsIt) {
  const Split s = SplitTail(std::string(" one two\0three four", 19));
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.slots, Filled({"ONE", "TWO"}));
}

// Each call starts its count again but does not clear the slots, so a caller who wants the plain
// words must pass empty ones.
TEST(Comline, CallingTwiceDoublesEveryArgument) {
  TailDos dos(" in out 0");
  fail::NoStepCheck check;
  Slots slots;
  int16_t n = 0;
  COMLINE(n, slots, 10, dos, check);
  EXPECT_EQ(n, 3);
  COMLINE(n, slots, 10, dos, check);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(slots(1), "ININ");
  EXPECT_EQ(slots(2), "OUTOUT");
  EXPECT_EQ(slots(3), "00");
  EXPECT_EQ(slots(4), "");
}

// The loop makes fifteen words, w0 to w14, and the limit is 15, so the last one lands in slot 15,
// at index 14.
TEST(Comline, SixteenWordsFillAllFifteenSlotsWithinTheLimit) {
  std::string tail;
  for (int i = 0; i < 15; ++i) tail += " w" + std::to_string(i);
  const Split s = SplitTail(tail, 15);
  EXPECT_EQ(s.count, 15);
  EXPECT_EQ(s.slots[14], "W14");
}

// A limit of 16 lets the sixteenth word through. The count goes up before the append, so n is
// already 16 when the append to slot 16 raises.
TEST(Comline, LimitAboveTheSlotsRaisesSubscriptOutOfRange) {
  std::string tail;
  for (int i = 0; i < 16; ++i) tail += " w";
  TailDos dos(tail);
  RecordingCheck check;
  Slots slots;
  int16_t n = 0;
  const std::optional<fail::Raised> stop =
      tw_test::RaisedBy([&] { COMLINE(n, slots, 16, dos, check); });
  ASSERT_TRUE(stop) << "no raise";
  EXPECT_EQ(stop->reason, fail::ErrorCode(fail::kSubscriptOutOfRange));
  EXPECT_EQ(check.marks.back(), 278);  // the append to slot 16
  EXPECT_EQ(stop->mark, 278);
  EXPECT_EQ(n, 16);
  // A negative limit is never reached either.
  Slots other;
  EXPECT_RAISES(COMLINE(n, other, -1, dos, check), fail::ErrorCode(fail::kSubscriptOutOfRange));
}

TEST(Comline, SlotsOutsideOneToFifteenRaise) {
  Slots slots;
  for (int32_t index : {0, -1, 16, 32767}) {
    EXPECT_RAISES(slots(index), fail::ErrorCode(fail::kSubscriptOutOfRange)) << index;
  }
}

// The tail has three characters: a starts a word, the blank takes the separator steps, and b
// starts another. Mark 275 is absent from the first run because it is passed only when a word
// starts at the limit.
TEST(Comline, ChecksEveryStepWithItsMark) {
  TailDos dos("a b");
  RecordingCheck check;
  Slots slots;
  int16_t n = 0;
  COMLINE(n, slots, 10, dos, check);
  const std::vector<uint16_t> arg = {271, 272, 273, 274, 276, 277, 278, 281, 282};
  const std::vector<uint16_t> sep = {271, 272, 279, 280, 281, 282};
  std::vector<uint16_t> want = {265, 266, 267, 268, 269, 270};
  want.insert(want.end(), arg.begin(), arg.end());
  want.insert(want.end(), sep.begin(), sep.end());
  want.insert(want.end(), arg.begin(), arg.end());
  want.push_back(283);
  EXPECT_EQ(check.marks, want);

  // At the limit the scan leaves through the exit step.
  RecordingCheck limited;
  Slots more;
  COMLINE(n, more, 1, dos, limited);
  EXPECT_EQ(n, 1);
  // With limit 1 the scan reaches b, finds the limit used up at 275 and goes straight to 283,
  // without counting or appending.
  const std::vector<uint16_t> tail(limited.marks.end() - 6, limited.marks.end());
  EXPECT_EQ(tail, (std::vector<uint16_t>{271, 272, 273, 274, 275, 283}));
}

// A raise at any step of the splitter (here the break, at the step that
// passes the chosen mark) carries that step's mark, the line its report
// names.
TEST(Comline, ARaiseAtAStepCarriesTheStepsMark) {
  TailDos dos("a b");
  // The two limits together reach every mark from 265 to 283: limit 10 passes all but 275, and
  // limit 1 adds that one.
  for (const int16_t limit : {int16_t{10}, int16_t{1}}) {
    RecordingCheck all;
    Slots slots;
    int16_t n = 0;
    COMLINE(n, slots, limit, dos, all);
    for (const uint16_t mark : std::set<uint16_t>(all.marks.begin(), all.marks.end())) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", mark " + std::to_string(mark));
      // Mark 1 is none of the splitter's, so a raise that failed to carry its own step's mark
      // could not match by chance.
      fail::PassMark(1);
      BreakAtMark check(mark);
      Slots fresh;
      const std::optional<fail::Raised> raised =
          tw_test::RaisedBy([&] { COMLINE(n, fresh, limit, dos, check); });
      ASSERT_TRUE(raised);
      EXPECT_EQ(raised->reason, fail::kBreakCode);
      EXPECT_EQ(raised->mark, mark);
    }
  }
}

// The 5 in n must be replaced by 0 even though no character is scanned. Marks 271 to 282 belong to
// the scan and are missing.
TEST(Comline, EmptyTailStillRunsTheStepsOutsideTheScan) {
  TailDos dos("");
  RecordingCheck check;
  Slots slots;
  int16_t n = 5;
  COMLINE(n, slots, 10, dos, check);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(check.marks, (std::vector<uint16_t>{265, 266, 267, 268, 269, 270, 283}));
}

TEST(Comline, LongHostTailIsKeptWhole) {
  // No 126-character limit on a host.
  const std::string word(300, 'q');
  const Split s = SplitTail(" " + word + " z");
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.slots[0], std::string(300, 'Q'));
  EXPECT_EQ(s.slots[1], "Z");
}

// The length has to fit a signed 16-bit number, at most 32767. The second tail is exactly that
// long, 32765 and 2 more, so y sits at the last position and ending the scan there must not
// overflow either.
TEST(Comline, TailPastSixteenBitsRaisesOverflow) {
  EXPECT_RAISES(SplitTail(std::string(40000, 'x')), fail::ErrorCode(fail::kOverflow));
  // The longest length that fits is scanned to its last position.
  const Split s = SplitTail(std::string(32765, 'x') + " y");
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.slots[1], "Y");
}

}  // namespace
}  // namespace run
