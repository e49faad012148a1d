// The error stop, the break stop and the end of the process, over the
// machine of the build on a temporary drive with its standard handles made
// the console or redirected, a memory display and the test keyboard.
#include "stop/fatal_stop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "dos/dos_wrapper.h"
#include "dos/testing/keyboard_fake.h"
#include "dos/video_memory.h"
#include "dos/video_teletype.h"
#include "fail/message_table.h"
#include "fail/report.h"
#include "files/file_layer.h"
#include "stop/key_check.h"
#include "support/raised.h"
#include "support/temp_drives.h"

namespace {

// Standard input and output are the console (output through the display's
// teletype device) or redirected (output captured), standard output perhaps
// to a terminal without the display.
class StandardHandles : public dos::DosWrapper {
 public:
  StandardHandles(dos::Dos& inner, dos::CharDevice& device) : DosWrapper(inner), device_(device) {}
  bool stdout_console = true;
  bool stdin_console = true;
  bool stdout_terminal = false;
  std::string redirected;

  dos::Status device_info(dos::Handle h, uint16_t& info) override {
    if (h > dos::kStdOut) return inner_.device_info(h, info);
    const bool console = h == dos::kStdOut ? stdout_console : stdin_console;
    info = console ? (dos::kDevIsDevice | dos::kDevConsoleIn | dos::kDevConsoleOut) : 0x0002;
    if (h == dos::kStdOut && !console && stdout_terminal)
      info = dos::kDevIsDevice | dos::kDevTerminal;
    return dos::Status::Ok();
  }
  dos::Status write(dos::Handle h, const void* b, size_t n, size_t& done) override {
    if (h != dos::kStdOut) return inner_.write(h, b, n, done);
    if (stdout_console) {
      done = device_.write(static_cast<const char*>(b), n);
    } else {
      redirected.append(static_cast<const char*>(b), n);
      done = n;
    }
    return dos::Status::Ok();
  }

 private:
  dos::CharDevice& device_;
};

class FatalStopTest : public testing::Test {
 protected:
  FatalStopTest() {
    folder = drives.Map('C', "c");
    inner = drives.Machine(folder);
  }

  // Opens the console with the handles as given, writes a status line and
  // leaves a log line pending in an open file.
  void Open(bool stdout_console, bool stdin_console, bool stdout_terminal = false) {
    machine = std::make_unique<StandardHandles>(*inner, teletype);
    machine->stdout_console = stdout_console;
    machine->stdin_console = stdin_console;
    machine->stdout_terminal = stdout_terminal;
    files = std::make_unique<files::FileLayer>(*machine);
    console = std::make_unique<console::Console>(*machine, video);
    check = std::make_unique<stop::KeyCheck>(keyboard, [] {});
    fatal = std::make_unique<stop::FatalStop>(*machine, *console, *files, keyboard);
    fatal->pause_before_key = std::chrono::milliseconds(0);
    console->OPENCONSOLE();
    check->BeforeStep(1);
    console->CLEARVIEWPORT();
    console->PLACECURSOR(12, 14);
    console->SHOWLINE("Moveing C:\\IN\\A.MSG to C:\\OUT\\A.MSG");
    files->OPENAPPEND("TARNWICK.LOG", 3);
    files->WRITELINE(3, "pending line");
  }
  std::string Row(int row) const {
    std::string text;
    for (int c = 0; c < 80; ++c) text += static_cast<char>(video.at(row - 1, c).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string Log() const { return tw_test::ReadFile(folder + "/TARNWICK.LOG"); }
  fail::Raised Raised(uint16_t reason) { return fail::Raised{reason, here, 1}; }

  tw_test::TempDrives drives;
  std::string folder;
  std::unique_ptr<dos::Dos> inner;
  dos::MemoryVideo video;
  dos::VideoTeletype teletype{video};
  dos::FakeKeyboard keyboard;
  std::unique_ptr<StandardHandles> machine;
  std::unique_ptr<files::FileLayer> files;
  std::unique_ptr<console::Console> console;
  std::unique_ptr<stop::KeyCheck> check;
  std::unique_ptr<stop::FatalStop> fatal;
  const fail::Where here = fail::Where::current();
};

TEST_F(FatalStopTest, RedirectedOutputGetsTheReportAndNothingIsAwaited) {
  Open(/*stdout_console=*/false, /*stdin_console=*/true);
  machine->redirected.clear();
  EXPECT_EQ(fatal->StopRun(Raised(fail::ErrorCode(58))), 255);
  const fail::CodeAddress a = fail::PlaceAddress(here.file_name(), here.line(), here.column());
  EXPECT_EQ(machine->redirected,
            "\r\nFile already exists in line 1 of module TARNWICK at address " +
                fail::Hex4(a.segment) + ":" + fail::Hex4(a.offset) + "\r\n");
  EXPECT_EQ(Log(), "pending line\r\n");  // closed with its pending output written
  EXPECT_EQ(keyboard.calls.back(), "remove");
  EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "read"), 0);
  EXPECT_EQ(fatal->reason(), fail::ErrorCode(58));
}

TEST_F(FatalStopTest, AtTheConsoleTheReportIsFollowedByTheKeyWait) {
  Open(true, true);
  keyboard.Type('a');  // typed ahead: discarded, does not end the wait
  std::string log_at_wait;
  keyboard.on_wait.push_back([&](dos::FakeKeyboard& k) {
    log_at_wait = Log();
    k.Type('q');
  });
  EXPECT_EQ(fatal->StopRun(Raised(fail::ErrorCode(76))), 255);

  // The status line on row 12, the cursor on row 13: a line end, the report
  // on row 14, a line end, an empty row 15, the prompt on row 16.
  EXPECT_EQ(Row(12), std::string(13, ' ') + "Moveing C:\\IN\\A.MSG to C:\\OUT\\A.MSG");
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Row(14).rfind("Path not found in line 1 of module TARNWICK at address ", 0), 0u)
      << Row(14);
  EXPECT_EQ(Row(15), "");
  EXPECT_EQ(Row(16), "Hit any key to return to system");
  EXPECT_EQ(console->cursor_row(), 17);
  EXPECT_EQ(log_at_wait, "pending line\r\n");  // files are closed before the wait
  const std::vector<std::string> tail(keyboard.calls.end() - 4, keyboard.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"discard", "read", "discard", "remove"}));
  EXPECT_TRUE(keyboard.type_ahead().empty());
}

TEST_F(FatalStopTest, NoKeyWaitWhenInputIsNotTheConsole) {
  Open(true, /*stdin_console=*/false);
  EXPECT_EQ(fatal->StopRun(Raised(fail::ErrorCode(61))), 255);
  EXPECT_EQ(Row(14).rfind("Disk full in line 1 of module TARNWICK", 0), 0u) << Row(14);
  EXPECT_EQ(Row(16), "");
  EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "read"), 0);
}

TEST_F(FatalStopTest, BreakStopWritesBreakAtTheCursorAndKeepsStatusZero) {
  Open(true, true);
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type(' '); });
  keyboard.Break();
  const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { check->BeforeStep(); });
  ASSERT_TRUE(stop) << "no break stop";
  EXPECT_EQ(stop->reason, fail::kBreakCode);
  EXPECT_EQ(fatal->StopRun(*stop), 0);
  EXPECT_EQ(Row(13), "*Break*");
  EXPECT_EQ(Row(14), "Hit any key to return to system");
  EXPECT_EQ(fatal->reason(), fail::kBreakCode);
  EXPECT_EQ(Log(), "pending line\r\n");
}

// Plain lines on a terminal (TERM=dumb, a small window): a person is there,
// so the key wait applies as on the screen.
TEST_F(FatalStopTest, PlainOutputOnATerminalStillGetsTheKeyWait) {
  Open(/*stdout_console=*/false, /*stdin_console=*/true, /*stdout_terminal=*/true);
  EXPECT_TRUE(console->output_redirected());
  machine->redirected.clear();
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type('q'); });
  EXPECT_EQ(fatal->StopRun(Raised(fail::ErrorCode(76))), 255);
  EXPECT_TRUE(machine->redirected.ends_with("\r\n\r\nHit any key to return to system\r\n"))
      << machine->redirected;
  EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "read"), 1);
}

// A text stream ends with a line end, after "*Break*" too; the key wait
// where a person reads the terminal follows on the next line.
TEST_F(FatalStopTest, BreakInPlainOutputEndsItsLine) {
  struct Case {
    bool terminal;
    bool stdin_console;
    const char* tail;
    int reads;
  } cases[] = {
      {false, true, "*Break*\r\n", 0},
      {true, false, "*Break*\r\n", 0},
      {true, true, "*Break*\r\nHit any key to return to system\r\n", 1},
  };
  for (const Case& c : cases) {
    keyboard.calls.clear();
    Open(false, c.stdin_console, c.terminal);
    keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type(' '); });
    machine->redirected.clear();
    keyboard.Break();
    const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { check->BeforeStep(); });
    ASSERT_TRUE(stop) << "no break stop";
    EXPECT_EQ(fatal->StopRun(*stop), 0);
    EXPECT_EQ(machine->redirected, c.tail) << c.terminal << c.stdin_console;
    EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "read"), c.reads);
  }
}

TEST_F(FatalStopTest, MemoryDamageIsTheBareTextWithoutKeyWait) {
  Open(false, true);
  machine->redirected.clear();
  EXPECT_EQ(fatal->StopRun(Raised(fail::kMsgFarHeapCorrupt)), 255);
  EXPECT_EQ(machine->redirected, "\r\nFar heap corrupt\r\n");

  Open(true, true);  // at the console too: no wait
  EXPECT_EQ(fatal->StopRun(Raised(fail::kMsgArenaError)), 255);
  EXPECT_EQ(Row(14), "DOS memory-arena error");
  EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "read"), 0);
}

TEST_F(FatalStopTest, NormalEndWritesNothingAndNeverWaits) {
  Open(true, true);
  EXPECT_EQ(fatal->EndOfProcess(), 0);
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Log(), "pending line\r\n");
  EXPECT_EQ(keyboard.calls.back(), "remove");
  EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "read"), 0);
  EXPECT_EQ(fatal->EndOfProcess(), 0);  // once only
  EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "remove"), 1);
}

}  // namespace
