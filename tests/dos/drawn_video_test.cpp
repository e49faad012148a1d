// A display drawn from display memory: each service of the video BIOS
// brackets its change for the host and names the cells it touched, and the
// share of a cell a cursor shape fills.
#include "dos/drawn_video.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using dos::DrawnVideo;

class Recorder final : public DrawnVideo {
 public:
  std::string calls;
  Span Touched() { return TakeTouched(); }

 private:
  void BeforeChange() override { calls += "before "; }
  void Changed() override { calls += "changed"; }
};

TEST(DrawnVideo, EachChangeNamesTheCellsItTouched) {
  const struct {
    const char* service;
    std::function<void(DrawnVideo&)> change;
    size_t first;
    size_t end;
  } cases[] = {
      {"store", [](DrawnVideo& v) { v.store(170, "abc", 3, 0x1E); }, 170, 173},
      {"write_repeated",
       [](DrawnVideo& v) {
         v.set_cursor_word(0, {2, 5});
         v.write_repeated(0, 'x', 0x07, 10);
       },
       165, 175},
      {"scroll_up",
       [](DrawnVideo& v) {
         v.scroll_up({11, 0, 24, 79}, 1, 0x07);
       },
       880, 2000},
      {"set_mode", [](DrawnVideo& v) { v.set_mode(dos::kModeText80); }, 0, 2000},
      {"place_cursor",
       [](DrawnVideo& v) {
         v.place_cursor(0, {3, 3});
       },
       SIZE_MAX, 0},
      {"set_cursor_shape", [](DrawnVideo& v) { v.set_cursor_shape(dos::kCursorHidden); }, SIZE_MAX,
       0},
  };
  for (const auto& c : cases) {
    Recorder video;
    c.change(video);
    EXPECT_EQ(video.calls, "before changed") << c.service;
    const auto touched = video.Touched();
    EXPECT_EQ(touched.first, c.first) << c.service;
    EXPECT_EQ(touched.end, c.end) << c.service;
    // Taken once: the next draw has nothing new.
    EXPECT_GE(video.Touched().first, video.Touched().end) << c.service;
  }
}

TEST(DrawnVideo, ChangesGatherUntilTheyAreTaken) {
  Recorder video;
  video.store(500, "a", 1, 0x07);
  video.store(90, "b", 1, 0x07);
  const auto touched = video.Touched();
  EXPECT_EQ(touched.first, 90u);
  EXPECT_EQ(touched.end, 501u);
  EXPECT_EQ(video.cell(500).character, 'a');
}

TEST(DrawnVideo, CursorFillIsTheShareOfTheCellsScanLines) {
  const struct {
    uint16_t shape;
    int percent;
  } cases[] = {
      {0x0607, 25},  {0x0707, 12},
      {0x0007, 100}, {0x2707, 12},  // hidden: the visibility is apart from the size
      {0x0701, 100},                // the end above the start: a full block
      {0x001F, 100}, {0x0C0C, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::CursorFillPercent(c.shape), c.percent) << std::hex << c.shape;
  }
}

}  // namespace
