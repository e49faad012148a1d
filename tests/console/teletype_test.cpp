// Direct console output at the cursor: the device behind handle 1 when there
// is a display, as the fatal stop writes its report through it.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_fixture.h"
#include "dos/video_teletype.h"

namespace {

using tw_console_test::Rig;

TEST(Teletype, WritesAtTheCursorKeepingTheCellsColours) {
  dos::MemoryVideo video;
  video.Fill({'.', 0x6E});
  video.place_cursor(0, {3, 78});
  dos::VideoTeletype tty(video);
  EXPECT_EQ(tty.write("abc\r\nd\bef", 9), 9u);
  EXPECT_EQ(video.at(3, 78), (dos::Cell{'a', 0x6E}));
  EXPECT_EQ(video.at(3, 79), (dos::Cell{'b', 0x6E}));
  EXPECT_EQ(video.at(4, 0), (dos::Cell{'c', 0x6E}));  // wrapped
  EXPECT_EQ(video.at(5, 0).character, 'e');           // backspace went over the d
  EXPECT_EQ(video.at(5, 1).character, 'f');
  EXPECT_EQ(video.display_cursor(), (dos::Position{5, 2}));
  EXPECT_EQ(video.cursor(0).position, (dos::Position{5, 2}));
}

TEST(Teletype, ALineFeedOnTheLastRowScrollsTheWholeScreen) {
  dos::MemoryVideo video;
  video.store(0, "top", 3, 0x07);
  video.store(24 * 80, "last", 4, 0x07);
  video.place_cursor(0, {24, 4});
  dos::VideoTeletype tty(video);
  tty.write("\r\nx", 3);
  EXPECT_EQ(video.at(23, 0).character, 'l');
  EXPECT_EQ(video.at(24, 0).character, 'x');
  EXPECT_EQ(video.at(0, 0).character, ' ');
}

TEST(Teletype, TheReportStartsAtTheConsolesCursor) {
  Rig rig;
  dos::VideoTeletype tty(rig.video);
  rig.dos.console_device = &tty;
  console::STARTSCREEN(rig.console);
  rig.console.CLEARVIEWPORT();
  rig.console.SETCOLOURS(14, 6);
  rig.console.PLACECURSOR(12, 15);
  rig.console.SHOWTEXT("Moving A");
  rig.console.SHOWNUMBER(3);
  // What the fatal stop does: bytes to handle 1, NEXTROW at each line end.
  size_t done = 0;
  const std::string report = "\r\nDisk full in line 1 of module TARNWICK\r\n";
  rig.dos.write(dos::kStdOut, report.data(), report.size(), done);
  rig.console.NEXTROW();
  rig.console.NEXTROW();
  EXPECT_EQ(rig.Row(13).substr(0, 9), "Disk full");
  EXPECT_EQ(rig.At(13, 1).attribute, 0x07);  // the report sets no colours
  EXPECT_EQ(rig.Row(12).substr(14, 12), "Moving A 3  ");
  EXPECT_EQ(rig.console.cursor_row(), 14);
  rig.console.CLOSECONSOLE();
  EXPECT_EQ(rig.video.display_cursor(), (dos::Position{13, 0}));
}

}  // namespace
