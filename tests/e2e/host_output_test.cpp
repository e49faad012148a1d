// Output fit for the host, end to end with the built binary: plain output as
// UTF-8 text (the DOS bytes with TARNWICK_CHARSET=cp437), TERM=dumb, the
// screen on a terminal of 80x24 and plain lines on a smaller one, --help and
// --version, and a command interpreter that prints on the screen.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/banner.h"
#include "dos/plain_text.h"
#include "e2e/process.h"
#include "e2e/spool.h"
#include "stop_support.h"
#include "support/temp_drives.h"
#include "support/wait.h"

namespace stop_e2e {
namespace {

using tw_test::WaitUntil;

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Utf8(std::string_view dos_bytes) {
  std::string out;
  dos::AppendPlainUtf8(out, dos_bytes);
  return out;
}

// Whether the bytes are UTF-8 text that cannot drive a terminal: well
// formed, and no control byte but CR and LF.
::testing::AssertionResult TerminalSafeText(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\r' && byte != '\n') {
      return ::testing::AssertionFailure() << "control byte " << int{byte} << " at " << i;
    }
    if (byte == 0x7F) return ::testing::AssertionFailure() << "DEL at " << i;
    const size_t length = byte < 0x80    ? 1
                          : byte >= 0xF0 ? 4
                          : byte >= 0xE0 ? 3
                          : byte >= 0xC2 ? 2
                                         : 0;
    if (length == 0 || i + length > text.size()) {
      return ::testing::AssertionFailure() << "not UTF-8 at " << i;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return ::testing::AssertionFailure() << "not UTF-8 at " << i;
      }
    }
    i += length;
  }
  return ::testing::AssertionSuccess();
}

// One spool: S: holds the source and destination folders, the run works in
// its own folder.
class HostOutputTest : public testing::Test {
 protected:
  HostOutputTest() {
    tree.Map('S', "s");
    tree.MakeDir("s/IN");
    tree.MakeDir("s/OUT");
    tree.MakeDir("work");
  }
  e2e::Result Run(const std::vector<std::string>& args,
                  const std::vector<std::string>& extra_env = {}) const {
    e2e::Launch launch;
    launch.args = args;
    launch.env = tree.ProgramEnv(extra_env);
    launch.cwd = tree.Path("work");
    return e2e::RunProgram(TARNWICK_BINARY, launch);
  }
  // A shell line for a tmux window: waits for the file "go" (so that the
  // window's output can be piped from the first byte), runs the program in
  // the working folder on S:, writes its exit status, then stays so that
  // the screen can be read.
  std::string Command(const std::string& args, const std::string& env = "") const {
    return "cd " + tree.Path("work") + " && while [ ! -e " + tree.Path("go") +
           " ]; do sleep 0.02; done; env LANG=C.UTF-8 TARNWICK_DRIVE_S=" + tree.Folder('S') + " " +
           env + " " + TARNWICK_BINARY + " " + args + "; echo status=$? > " + tree.Path("status") +
           "; exec sleep 60";
  }
  // Starts the window's program with its output piped to the file "raw".
  void Go(const Tmux& tmux) const {
    tmux.PipeOutput(tree.Path("raw"));
    tree.Write("go", "");
  }
  std::string WaitForStatus() const {
    std::string status;
    WaitUntil(
        [&] {
          status = tree.Exists("status") ? tree.Read("status") : "";
          return status.find('\n') != std::string::npos;
        },
        20);
    return status;
  }
  std::string Raw() const { return tree.Exists("raw") ? tree.Read("raw") : ""; }
  tw_test::TempDrives tree;
};

// A host name's UTF-8 bytes are DOS bytes from 80h up: plain output shows
// them as the screen does, and the cp437 charset gives them back unchanged.
TEST_F(HostOutputTest, PlainOutputIsUtf8TextOrTheDosBytesOnRequest) {
  const std::string dos_name = "CAF\xC3\xA9.MSG";  // of the host name "café.msg"
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool utf8;
  } cases[] = {
      {"default", {}, true},
      {"utf-8 named", {"TARNWICK_CHARSET=utf-8"}, true},
      {"cp437", {"TARNWICK_CHARSET=cp437"}, false},
      {"CP437", {"TARNWICK_CHARSET=CP437"}, false},
  };
  for (const Case& c : cases) {
    tree.Write("s/IN/caf\xC3\xA9.msg", "mail");
    const e2e::Result r = Run({"S:\\IN", "S:\\OUT"}, c.env);
    ASSERT_EQ(r.exit_status, 0) << c.name << r.out << r.err;
    const auto shown = [&](std::string_view dos_bytes) {
      return c.utf8 ? Utf8(dos_bytes) : std::string(dos_bytes);
    };
    const std::vector<std::string> lines = e2e::Lines(r.out);
    ASSERT_EQ(lines.size(), 10u + 1u) << c.name << r.out;
    EXPECT_EQ(lines[0], "") << c.name;
    for (size_t row = 0; row < console::kBannerRows; ++row) {
      EXPECT_EQ(lines[1 + row], shown(console::BannerRows()[row])) << c.name << " banner " << row;
    }
    EXPECT_EQ(lines[10], shown("Moveing S:\\IN\\" + dos_name + " to S:\\OUT\\" + dos_name))
        << c.name;
    EXPECT_TRUE(r.out.ends_with("\r\n")) << c.name;
    if (c.utf8) {
      EXPECT_TRUE(TerminalSafeText(r.out)) << c.name;
    }
    // The moved file carries its DOS name, the host name in capitals.
    EXPECT_TRUE(tree.Exists("s/OUT/CAF\xC3\xA9.MSG")) << c.name;
    tree.Clear();
    tree.Map('S', "s");
    tree.MakeDir("s/IN");
    tree.MakeDir("s/OUT");
    tree.MakeDir("work");
  }
}

// A name on the host may hold control bytes; none reaches the output as
// such, each shows as its picture (01h: a smiling face).
TEST_F(HostOutputTest, ControlByteOfAFolderNameShowsAsItsPicture) {
  const std::string folder = tree.MakeDir(
      "s/a\x01"
      "b");
  const e2e::Result r = Run({folder, tree.Path("s/OUT")});
  EXPECT_EQ(r.exit_status, 255) << r.out << r.err;
  EXPECT_NE(r.out.find("a\xE2\x98\xBA"
                       "b"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x01'), std::string::npos) << r.out;
  EXPECT_TRUE(TerminalSafeText(r.out));

  // A bell in a DOS path: neither the status lines nor the line on standard
  // error that names the cause ring it.
  const e2e::Result bell = Run({"S:\\I\aN", "S:\\OUT"});
  EXPECT_EQ(bell.exit_status, 255) << bell.out << bell.err;
  EXPECT_TRUE(TerminalSafeText(bell.out));
  EXPECT_TRUE(TerminalSafeText(bell.err)) << bell.err;
}

TEST_F(HostOutputTest, HelpAndVersionAnswerOnStandardOutputWithStatusZero) {
  const e2e::Result help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0) << help.out << help.err;
  EXPECT_EQ(help.err, "");
  const std::vector<std::string> lines = e2e::Lines(help.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("Usage: TARNWICK source destination")) << help.out;
  EXPECT_NE(help.out.find("TARNWICK_DRIVE_<L>"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("man tarnwick"), std::string::npos) << help.out;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  // Nothing else happens: no list file, no start screen.
  EXPECT_FALSE(tree.Exists("work/BROSKETT.DAT"));
  EXPECT_EQ(help.out.find(Utf8(console::BannerRows()[0])), std::string::npos);

  const e2e::Result version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0) << version.out << version.err;
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(version.out.starts_with("TARNWICK ")) << version.out;
  EXPECT_EQ(e2e::Lines(version.out).size(), 1u) << version.out;

  // Only as the only argument: otherwise they are a folder like any other.
  const e2e::Result more = Run({"--help", "S:\\OUT"});
  EXPECT_EQ(more.exit_status, 255) << more.out;
  EXPECT_EQ(more.out.find("Usage:"), std::string::npos) << more.out;
}

// On a terminal that gets the screen, the usage is written as the shell's own
// lines are: what stood there before stays, and no screen is drawn.
TEST_F(HostOutputTest, HelpOnATerminalKeepsWhatStoodThere) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  const Tmux tmux("printf 'BEFORE THE HELP\\n'; " + Command("--help"));
  Go(tmux);
  ASSERT_EQ(WaitForStatus(), "status=0\n");
  ASSERT_TRUE(tmux.WaitFor("man tarnwick", 10)) << tmux.Screen();
  const std::vector<std::string> screen = e2e::Lines(tmux.Screen());
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[0], "BEFORE THE HELP") << tmux.Screen();
  EXPECT_TRUE(screen[1].starts_with("Usage: TARNWICK")) << tmux.Screen();
  EXPECT_EQ(Raw().find("\x1b[2J"), std::string::npos) << "the terminal was cleared";
}

// TERM=dumb takes no cursor control: the lines come plain, as UTF-8; a
// person is still at that terminal, so a stop waits for a key there.
TEST_F(HostOutputTest, DumbTerminalGetsPlainLinesAndTheKeyWait) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  tree.Write("s/IN/0000012A.MSG", "mail");
  Tmux tmux(Command("'S:\\IN' 'S:\\MISSING'", "TERM=dumb"));
  Go(tmux);
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system", 20)) << tmux.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(tree.Exists("status")) << "ended without a key";
  // Keys typed before the wait reads are discarded: one key each poll.
  ASSERT_TRUE(WaitUntil(
      [&] {
        tmux.SendKeys({"x"});
        return tree.Exists("status");
      },
      20));
  EXPECT_EQ(WaitForStatus(), "status=255\n");
  const std::string raw = Raw();
  EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "an escape sequence";
  EXPECT_NE(raw.find(Utf8(console::BannerRows()[0])), std::string::npos);
  EXPECT_NE(raw.find("\r\nPath not found in line 1 of module TARNWICK"), std::string::npos) << raw;
  // (The terminal turns each line feed into CR LF: "\r\r\n" comes back.)
  EXPECT_NE(raw.find("Hit any key to return to system\r\r\n"), std::string::npos) << raw;
  EXPECT_TRUE(TerminalSafeText(raw));
}

// The common default terminal of 80x24 shows the screen, its rows 2 to 25:
// the banner on the first row; a smaller terminal gets plain lines.
TEST_F(HostOutputTest, TerminalOf24RowsShowsRowsTwoToTwentyFiveSmallerGetsPlainLines) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  for (const int rows : {24, 23}) {
    SCOPED_TRACE(rows);
    tree.Write("s/IN/0000012A.MSG", "mail");
    const Tmux tmux(Command("'S:\\IN' 'S:\\OUT'"), rows);
    Go(tmux);
    ASSERT_EQ(WaitForStatus(), "status=0\n");
    const std::string status_line = "Moveing S:\\IN\\0000012A.MSG to S:\\OUT\\0000012A.MSG";
    ASSERT_TRUE(tmux.WaitFor(status_line, 10)) << tmux.Screen();
    const std::vector<std::string> screen = e2e::Lines(tmux.Screen());
    const std::string raw = Raw();
    if (rows == 24) {
      ASSERT_GE(screen.size(), 12u) << tmux.Screen();
      for (size_t row = 0; row < console::kBannerRows; ++row) {
        EXPECT_EQ(TrimRight(screen[row]), TrimRight(Utf8(console::BannerRows()[row])))
            << "banner row " << row + 1;
      }
      // DOS row 12, column 14.
      EXPECT_EQ(TrimRight(screen[10]), std::string(13, ' ') + status_line);
      EXPECT_NE(raw.find('\x1b'), std::string::npos) << "drawn with cursor controls";
    } else {
      EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "an escape sequence";
      EXPECT_NE(raw.find("\r\n" + status_line + "\r\r\n"), std::string::npos) << raw;
      EXPECT_TRUE(TerminalSafeText(raw));
    }
    tree.Clear();
    tree.Map('S', "s");
    tree.MakeDir("s/IN");
    tree.MakeDir("s/OUT");
    tree.MakeDir("work");
  }
}

// A command interpreter of the user's own (COMSPEC) that prints: its lines
// stay on the screen where it wrote them, and the run takes up printing
// behind them.
TEST_F(HostOutputTest, InterpreterThatPrintsKeepsItsOutputOnTheScreen) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  tree.Map('T', "tools");
  // It leaves an empty list: nothing to move, nothing printed after it.
  tree.Write("tools/lister", "#!/bin/sh\necho 'LISTED BY THE OWN INTERPRETER'\n: > BROSKETT.DAT\n");
  ASSERT_EQ(chmod(tree.Path("tools/lister").c_str(), 0755), 0);
  const Tmux tmux(
      Command("'S:\\IN' 'S:\\OUT'", "COMSPEC='T:\\LISTER' TARNWICK_DRIVE_T=" + tree.Folder('T')));
  Go(tmux);
  ASSERT_EQ(WaitForStatus(), "status=0\n");
  std::vector<std::string> screen;
  ASSERT_TRUE(WaitUntil(
      [&] {
        screen = e2e::Lines(tmux.Screen());
        return tmux.Format("#{cursor_flag}") == "1";
      },
      10));
  ASSERT_GE(screen.size(), 12u) << tmux.Screen();
  EXPECT_EQ(TrimRight(screen[1]), TrimRight(Utf8(console::BannerRows()[0]))) << tmux.Screen();
  // Handed over at row 11, column 1; the interpreter's line stays there.
  EXPECT_EQ(TrimRight(screen[10]), "LISTED BY THE OWN INTERPRETER") << tmux.Screen();
  // The run's cursor went on from where the interpreter left it.
  EXPECT_EQ(tmux.Format("#{cursor_y},#{cursor_x}"), "11,0");
}

}  // namespace
}  // namespace stop_e2e
