// The listing command: its text, the interpreter COMSPEC names, the refusals
// of load-and-execute.
#include "run/listing.h"

#include <gtest/gtest.h>

#include "dos/testing/null_dos.h"
#include "dos/video_memory.h"
#include "fail/errors.h"
#include "run/run_state.h"
#include "support/raised.h"

namespace {

using run::Interpreter;
using run::ListingCommand;

// The directory, a backslash, the pattern and a star are expected joined as they stand: a root
// that already ends in a backslash gets a second one, and an empty directory leaves the backslash
// in front of the star.
TEST(ListingText, JoinsWithoutNormalising) {
  EXPECT_EQ(ListingCommand("C:\\SPOOL\\IN", "0"), "DIR /B/O:D C:\\SPOOL\\IN\\0* > BROSKETT.DAT");
  EXPECT_EQ(ListingCommand("C:\\", "0"), "DIR /B/O:D C:\\\\0* > BROSKETT.DAT");
  EXPECT_EQ(ListingCommand("", ""), "DIR /B/O:D \\* > BROSKETT.DAT");
}

struct ComspecCase {
  const char* name;
  std::vector<std::string> env;
  std::string program;
};

class InterpreterTest : public ::testing::TestWithParam<ComspecCase> {};

// The 3 is the current drive counted from A as 0, so the fallback in the cases below is on D.
TEST_P(InterpreterTest, FirstExactComspecOrTheCurrentDrivesRoot) {
  EXPECT_EQ(Interpreter(GetParam().env, 3), GetParam().program);
}

// "Empty" differs from "None": a COMSPEC that is present without a value still counts as set and
// gives an empty program, not the fallback.
INSTANTIATE_TEST_SUITE_P(
    Environments, InterpreterTest,
    ::testing::Values(
        ComspecCase{"None", {"PATH=X"}, "D:\\COMMAND.COM"},
        ComspecCase{"Set", {"PATH=X", "COMSPEC=C:\\DOS\\COMMAND.COM"}, "C:\\DOS\\COMMAND.COM"},
        ComspecCase{"FirstWins", {"COMSPEC=A:\\ONE.COM", "COMSPEC=B:\\TWO.COM"}, "A:\\ONE.COM"},
        ComspecCase{"SmallLettersDoNotCount", {"comspec=A:\\ONE.COM"}, "D:\\COMMAND.COM"},
        ComspecCase{"LongerNameDoesNotCount", {"COMSPECX=A:\\ONE.COM"}, "D:\\COMMAND.COM"},
        ComspecCase{"TakenUnchanged", {"COMSPEC= c:\\x y "}, " c:\\x y "},
        ComspecCase{"Empty", {"COMSPEC="}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine whose load-and-execute answers as the test says.
class ExecDos : public dos::NullDos {
 public:
  // Counts the call before answering, so a refused start is counted too and a zero count would
  // mean that exec was not reached.
  dos::Status exec(const std::string& p, const std::string& t) override {
    ++calls;
    program = p;
    tail = t;
    return answer;
  }
  dos::Status device_info(dos::Handle, uint16_t& info) override {
    info = 0;  // a disk file: redirected
    return dos::Status::Ok();
  }
  std::vector<std::string> environment() override { return {"COMSPEC=C:\\SHELL.COM"}; }
  dos::Cause listing_failure() override { return listing; }
  dos::Status answer = dos::Status::Ok();
  dos::Cause listing;
  int calls = 0;
  std::string program;
  std::string tail;
};

class RunListingTest : public ::testing::Test {
 protected:
  // The console is built from dos and video, so both must stay declared above it.
  RunListingTest() : console(dos, video) { console.OPENCONSOLE(); }
  void List(const std::string& command) { run::RunListing(dos, console, check, command); }
  ExecDos dos;
  dos::MemoryVideo video;
  console::Console console;
  fail::NoStepCheck check;
};

TEST_F(RunListingTest, HandsTheCommandToTheInterpreter) {
  EXPECT_NO_RAISE(List("DIR /B/O:D C:\\IN\\* > BROSKETT.DAT"));
  EXPECT_EQ(dos.program, "C:\\SHELL.COM");
  EXPECT_EQ(dos.tail, "/C DIR /B/O:D C:\\IN\\* > BROSKETT.DAT");
}

// With the "/C " in front, 124 characters make a tail of 127. The count stays at 1 because only
// the first command reaches exec.
TEST_F(RunListingTest, CommandTextOver124IsRefusedBeforeAnythingStarts) {
  EXPECT_NO_RAISE(List(std::string(124, 'X')));
  EXPECT_RAISES(List(std::string(125, 'X')), fail::ErrorCode(fail::kIllegalFunctionCall));
  EXPECT_EQ(dos.calls, 1);
}

// Only the out-of-memory answer keeps an error of its own; the other failures, the critical one
// included, all come out as an illegal function call.
TEST_F(RunListingTest, RefusalsOfTheInterpreter) {
  const struct {
    dos::Status answer;
    uint8_t error;
  } cases[] = {
      {dos::Status::Fail(dos::kOutOfMemory), fail::kOutOfMemory},
      {dos::Status::Fail(dos::kFileNotFound), fail::kIllegalFunctionCall},
      {dos::Status::Fail(dos::kAccessDenied), fail::kIllegalFunctionCall},
      {dos::Status::Fail(11), fail::kIllegalFunctionCall},
      {dos::Status::Critical(dos::kCritNotReady), fail::kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    dos.answer = c.answer;
    EXPECT_RAISES(List("DIR"), fail::ErrorCode(c.error)) << c.answer.code;
  }
}

// A listing that could not make its list file: the run stops as with no
// list file at all, or, when no handle was left for it, says so.
TEST_F(RunListingTest, AListFileThatCouldNotBeMadeStopsTheRun) {
  // exec answers Ok throughout, so a stop here can come only from what listing_failure() reports.
  const struct {
    bool no_output;
    bool no_handle;
    uint8_t error;  // 0: no stop
  } cases[] = {{false, false, 0},
               {true, false, fail::kFileNotFound},
               {true, true, fail::kTooManyFiles}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    dos.listing = {};
    // Set in the first case too, where neither flag is: a cause that names a failed action does
    // not stop the run by itself. The no_output flag does, and no_handle then changes which error
    // is raised.
    dos.listing.doing = "create the list file";
    dos.listing.no_output = c.no_output;
    dos.listing.no_handle = c.no_handle;
    if (c.error == 0) {
      EXPECT_NO_RAISE(List("DIR"));
    } else {
      EXPECT_RAISES(List("DIR"), fail::ErrorCode(c.error));
    }
  }
}

}  // namespace
