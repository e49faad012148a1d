// The redirected output stream and the printer echo.
#include <gtest/gtest.h>

#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "console_fixture.h"
#include "fail/errors.h"
#include "fail/raise.h"
#include "support/raised.h"

namespace {

using tw_console_test::Rig;

TEST(ConsoleStream, StartScreenArrivesAsPlainLines) {
  Rig rig(true);
  console::STARTSCREEN(rig.console);
  // Row 1 arrives as a bare line end but row 10 as 80 blanks, and no colour change leaves a byte
  // in the stream.
  std::string expected = "\r\n";
  for (const std::string& row : console::BannerRows()) expected += row + "\r\n";
  expected += std::string(80, ' ') + "\r\n";
  EXPECT_EQ(rig.dos.stdout_bytes, expected);
  // The display stays blank.
  for (const dos::Cell& cell : rig.video.cells()) ASSERT_EQ(cell, (dos::Cell{0x20, 0x07}));
}

TEST(ConsoleStream, StatusLinesAndTheProgressLine) {
  Rig rig(true);
  console::STARTSCREEN(rig.console);
  rig.dos.stdout_bytes.clear();
  rig.console.CLEARVIEWPORT();
  EXPECT_EQ(rig.dos.stdout_bytes, "");  // a clear writes nothing
  rig.console.SETCOLOURS(15, 6);
  // Placing the cursor sends nothing: the text that follows starts at the beginning of its line in
  // the stream, not in column 24.
  rig.console.PLACECURSOR(12, 24);
  rig.console.SHOWLINE("Atempting to move C:\\IN\\A.MSG");
  // Text and number within 80: one line.
  rig.console.SHOWTEXT("Moving " + std::string(60, 'm'));
  rig.console.SHOWNUMBER(7);
  rig.console.ENDLINE();
  // Together over 80: a line end before the number.
  rig.console.SHOWTEXT("Moving " + std::string(70, 'm'));
  // 77 characters are out and " 12345 " needs seven more, which makes 84, so a line end goes
  // first. The number keeps its leading blank on the new line.
  rig.console.SHOWNUMBER(12345);
  rig.console.ENDLINE();
  // A long item is written whole.
  rig.console.SHOWLINE(std::string(100, 'L'));
  EXPECT_EQ(rig.dos.stdout_bytes,
            "Atempting to move C:\\IN\\A.MSG\r\n"
            "Moving " +
                std::string(60, 'm') +
                " 7 \r\n"
                "Moving " +
                std::string(70, 'm') + "\r\n 12345 \r\n" + std::string(100, 'L') + "\r\n");
  EXPECT_EQ(rig.console.state().stream_column, 1);
}

TEST(ConsoleStream, AFailingStreamIsIgnored) {
  Rig rig(true);
  rig.dos.stdout_fails = true;
  console::STARTSCREEN(rig.console);
  rig.console.SHOWLINE("still running");
  // Getting here is the check: neither call may raise though the writes fail.
  SUCCEED();
}

TEST(ConsoleStream, SetViewportDoesNothing) {
  Rig rig(true);
  rig.console.PLACECURSOR(20, 5);
  rig.console.SETVIEWPORT(11, 23);
  // 24 is the bottom the viewport had before the call; the cursor would be on row 11 had the call
  // taken effect.
  EXPECT_EQ(rig.console.viewport_bottom(), 24);
  EXPECT_EQ(rig.console.cursor_row(), 20);
  EXPECT_EQ(rig.console.cursor_column(), 5);
}

TEST(ConsoleEcho, PrinterGetsTheTextWithLineFeeds) {
  Rig rig;
  rig.console.CLEARVIEWPORT();
  rig.console.SWITCHECHO();
  EXPECT_TRUE(rig.console.printer_echo());
  rig.console.SHOWLINE("abc");
  rig.console.SHOWNUMBER(-3);
  // The number leaves the cursor in column 4, so 80 characters do not fit and the wrap reaches the
  // printer as a line end. Nothing follows the last w, because the echo is off before the full row
  // is left.
  rig.console.SHOWTEXT(std::string(80, 'w'));  // wraps: a line end first
  rig.console.SWITCHECHO();
  rig.console.SHOWLINE("not echoed");
  EXPECT_EQ(rig.dos.printer_bytes, "abc\r\n-3 \r\n" + std::string(80, 'w'));
  EXPECT_EQ(rig.Row(1).substr(0, 3), "abc");
}

TEST(ConsoleEcho, NotWhileRedirected) {
  Rig rig(true);
  rig.console.SWITCHECHO();
  rig.console.SHOWLINE("abc");
  EXPECT_EQ(rig.dos.printer_bytes, "");
  EXPECT_EQ(rig.dos.stdout_bytes, "abc\r\n");
}

TEST(ConsoleEcho, AFailingPrinterStopsTheRun) {
  struct Case {
    const char* name;
    dos::Status status;
    bool short_write;
    uint8_t error;
  };
  // A short write has the status Ok, so the count of bytes written matters as well as the status.
  const Case cases[] = {
      {"short write", dos::Status::Ok(), true, fail::kDeviceIOError},
      {"refused", dos::Status::Fail(dos::kAccessDenied), false, fail::kDeviceIOError},
      {"out of paper", dos::Status::Critical(dos::kCritOutOfPaper, dos::DeviceKind::kCharacter),
       false, fail::kOutOfPaper},
      {"not ready", dos::Status::Critical(dos::kCritNotReady, dos::DeviceKind::kCharacter), false,
       fail::kDeviceTimeout},
  };
  for (const Case& c : cases) {
    // A new rig for each case, as the echo is a toggle and the printer's faults would carry over.
    // The echo goes on while the printer still works, so the raise comes from SHOWTEXT.
    Rig rig;
    rig.console.CLEARVIEWPORT();
    rig.console.SWITCHECHO();
    rig.dos.printer_status = c.status;
    rig.dos.printer_short = c.short_write;
    EXPECT_RAISES(rig.console.SHOWTEXT("x"), fail::ErrorCode(c.error)) << c.name;
  }
}

}  // namespace
