// The host display on a real terminal: the demo program of this binary runs
// under tmux at 80x25, and the screen is read back with its colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/banner.h"
#include "dos/display_cp437.h"
#include "support/temp_drives.h"
#include "support/wait.h"

namespace {

struct Shown {
  std::string glyph;  // UTF-8
  int foreground = 39;
  int background = 49;
  bool blink = false;
};

// The screen from `capture-pane -p -e`: rows of cells with their SGR state.
std::vector<std::vector<Shown>> ParseCapture(const std::string& text) {
  std::vector<std::vector<Shown>> rows(1);
  Shown pen;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      const size_t end = text.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::stringstream params(text.substr(i + 2, end - i - 2));
        std::string item;
        bool any = false;
        while (std::getline(params, item, ';')) {
          any = true;
          const int p = item.empty() ? 0 : std::stoi(item);
          if (p == 0) pen = Shown{};
          else if (p == 5) pen.blink = true;
          else if (p == 25) pen.blink = false;
          else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) pen.foreground = p;
          else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) pen.background = p;
        }
        if (!any) pen = Shown{};
      }
      i = end + 1;
    } else if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      Shown cell = pen;
      cell.glyph = text.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    char bytes[4];
    out.append(bytes, dos::Cp437ToUtf8(static_cast<uint8_t>(c), bytes));
  }
  return out;
}

std::string RowText(const std::vector<Shown>& row) {
  std::string text;
  for (const Shown& cell : row) text += cell.glyph;
  return text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(Terminal, RunScreenUnderTmux) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string socket = "tw_terminal_" + std::to_string(getpid());
  const tw_test::TempDrives tree;
  const std::string marker = tree.Path("done");
  const std::string tmux = "tmux -u -L " + socket + " -f /dev/null ";
  ASSERT_EQ(system((tmux +
                    "new-session -d -x 80 -y 25 -s demo \"env -u NO_COLOR LANG=C.UTF-8 "
                    "TW_TERMINAL_DEMO='" +
                    marker + "' '" + self + "'\"")
                       .c_str()),
            0);
  // The demo writes the marker when all its output is written.
  std::string done;
  tw_test::WaitUntil(
      [&] {
        if (tree.Exists("done")) done = tree.Read("done");
        return !done.empty();
      },
      10);
  // The terminal may still be drawing it; the last thing drawn is the
  // cursor given back.
  std::string capture, cursor;
  tw_test::WaitUntil(
      [&] {
        capture = Output(tmux + "capture-pane -p -e -t demo");
        cursor = Output(tmux + "display -p -t demo '#{cursor_x},#{cursor_y},#{cursor_flag}'");
        return cursor.ends_with(",1\n") && capture.find("Disk full") != std::string::npos;
      },
      5);
  (void)system((tmux + "kill-server").c_str());
  ASSERT_EQ(done, "done");

  const auto rows = ParseCapture(capture);
  ASSERT_GE(rows.size(), 17u);
  // Row 1 blank; the banner on rows 2 to 9 in light red on black.
  EXPECT_EQ(TrimRight(RowText(rows[0])), "");
  for (size_t r = 0; r < 8; ++r) {
    EXPECT_EQ(TrimRight(RowText(rows[1 + r])), TrimRight(Utf8(console::BannerRows()[r])))
        << "banner row " << r + 1;
  }
  ASSERT_GE(rows[1].size(), 2u);
  EXPECT_EQ(rows[1][1].glyph, "\xE2\x96\x92");
  EXPECT_EQ(rows[1][1].foreground, 91);
  EXPECT_EQ(rows[1][1].background, 40);
  // The progress line on row 12 from column 15, yellow on brown, its count last.
  ASSERT_GE(rows[11].size(), 66u);
  EXPECT_EQ(TrimRight(RowText(rows[11])),
            std::string(14, ' ') + "Moving C:\\SPOOL\\IN\\0000012A.MSG to D:\\SPOOL\\OUT 2000");
  EXPECT_NE(rows[11][13].background, 43);
  EXPECT_EQ(rows[11][14].foreground, 93);
  EXPECT_EQ(rows[11][14].background, 43);
  EXPECT_EQ(rows[11][65].background, 43);  // the count's trailing blank is brown too
  // Blinking light red on blue.
  ASSERT_GE(rows[13].size(), 1u);
  EXPECT_EQ(rows[13][0].glyph, "b");
  EXPECT_TRUE(rows[13][0].blink);
  EXPECT_EQ(rows[13][0].foreground, 91);
  EXPECT_EQ(rows[13][0].background, 44);
  // The report at the cursor, in the colours of the cells it landed on.
  EXPECT_EQ(TrimRight(RowText(rows[15])), "Disk full in line 1 of module TARNWICK");
  EXPECT_EQ(rows[15][0].foreground, 37);
  // The cursor is back, where the console stood at the end.
  EXPECT_EQ(cursor, "0,16,1\n");
}

}  // namespace
