// Direct console output at the cursor on display memory: the device behind
// handle 1 when there is a display, as the fatal stop writes its report
// through it.
#include "dos/video_teletype.h"

#include <gtest/gtest.h>

#include "dos/video_memory.h"

namespace {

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

}  // namespace
