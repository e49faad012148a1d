// The fatal stop and the break stop, end to end with the built binary.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "stop_support.h"
#include "support/temp_drives.h"
#include "support/wait.h"

namespace stop_e2e {
namespace {

using tw_test::Pattern;
using tw_test::WaitUntil;

const std::regex kAddressAtEnd(" at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");

// A spool with a source and a destination folder, a working folder, and the
// drives S: (both folders, same drive) and D: (a second drive).
class FatalAndBreakStop : public testing::Test {
 protected:
  FatalAndBreakStop() {
    tree.Map('S', "s");
    tree.Map('D', "d");
    tree.MakeDir("s/IN");
    tree.MakeDir("s/OUT");
    tree.MakeDir("d/OUT");
    tree.MakeDir("work");
  }
  Child Base(std::vector<std::string> args) const {
    Child r;
    r.args = std::move(args);
    r.env = tree.ProgramEnv();
    r.cwd = tree.Path("work");
    return r;
  }
  std::string Command(const std::string& args, const std::string& redirect = "",
                      const std::string& env = "") const {
    // The shell in the window ignores the interrupt key, so that it lives
    // on to write the status; the program puts its own handler in place.
    // The shell then stays: a terminal whose last writer has gone may drop
    // output it has not yet drawn.
    return "trap '' INT; cd " + tree.Path("work") + " && env TARNWICK_DRIVE_S=" + tree.Folder('S') +
           " TARNWICK_DRIVE_D=" + tree.Folder('D') + " " + env + " " + TARNWICK_BINARY + " " +
           args + redirect + "; echo status=$? > " + tree.Path("status") + "; exec sleep 60";
  }
  // The shell's line with the program's exit status, once it is written.
  bool WaitForStatus(double seconds) const {
    return WaitUntil([&] { return Status().find('\n') != std::string::npos; }, seconds);
  }
  std::string Status() const { return tree.Exists("status") ? tree.Read("status") : ""; }
  tw_test::TempDrives tree;
};

TEST_F(FatalAndBreakStop, RenameOntoATakenNameReportsLineOneAndLeavesTheListFile) {
  tree.Write("s/IN/0000012A.MSG", "new mail");
  const std::string taken[] = {"0000012A.MSG", "1000012A.MSG", "2000012A.MSG",
                               "3000012A.MSG", "4000012A.MSG", "5000012A.MSG"};
  for (const auto& name : taken) tree.Write("s/OUT/" + name, "old " + name);

  const Result first = RunBinary(Base({"S:\\IN", "S:\\OUT"}));
  EXPECT_EQ(first.exit_status, 255);
  const std::string report = "\r\nFile already exists in line 1 of module TARNWICK at address ";
  ASSERT_NE(first.out.rfind(report), std::string::npos) << first.out;
  const std::string tail = first.out.substr(first.out.rfind(report));
  EXPECT_TRUE(std::regex_search(tail, kAddressAtEnd)) << tail;
  EXPECT_EQ(tail.size(), report.size() + 11);  // SSSS:OOOO and the closing line end
  EXPECT_EQ(first.out.find("Hit any key"), std::string::npos);  // output is not the console

  EXPECT_TRUE(tree.Exists("work/BROSKETT.DAT"));
  EXPECT_EQ(tree.Read("s/IN/0000012A.MSG"), "new mail");
  for (const auto& name : taken) EXPECT_EQ(tree.Read("s/OUT/" + name), "old " + name);

  // The same failing place gives the same address on the next run.
  const Result second = RunBinary(Base({"S:\\IN", "S:\\OUT"}));
  EXPECT_EQ(second.out.substr(second.out.rfind(report)), tail);
}

TEST_F(FatalAndBreakStop, MissingDestinationDirectoryStopsInTheProbe) {
  tree.Write("s/IN/0000012A.MSG", "mail");
  for (const char* dest : {"S:\\NOPE", "D:\\NOPE"}) {
    const Result r = RunBinary(Base({"S:\\IN", dest}));
    EXPECT_EQ(r.exit_status, 255) << dest;
    const std::string report = "\r\nPath not found in line 1 of module TARNWICK at address ";
    EXPECT_NE(r.out.find(report), std::string::npos) << dest << ": " << r.out;
    EXPECT_TRUE(std::regex_search(r.out, kAddressAtEnd)) << r.out;
    EXPECT_EQ(tree.Read("s/IN/0000012A.MSG"), "mail");
  }
}

TEST_F(FatalAndBreakStop, FullDiskDuringACopyReportsLine283AndKeepsTheSourceWhole) {
  const std::string mail = Pattern(200000, 7);
  tree.Write("s/IN/0000012A.MSG", mail);
  Child run = Base({"S:\\IN", "D:\\OUT"});
  run.fsize_limit = 100000;
  const Result r = RunBinary(run);
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_NE(r.out.find("\r\nDisk full in line 283 of module TARNWICK at address "),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, kAddressAtEnd)) << r.out;
  EXPECT_EQ(tree.Read("s/IN/0000012A.MSG"), mail);
  EXPECT_TRUE(tree.List("d/OUT").empty());  // no partial copy under a delivered name
  EXPECT_TRUE(tree.Exists("work/BROSKETT.DAT"));
}

TEST_F(FatalAndBreakStop, InterruptDuringManyFilesStopsBetweenStepsWithNothingHalfMoved) {
  constexpr uint32_t kFiles = 150;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < kFiles; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%08X.MSG", i);
    names.push_back(name);
    tree.Write("s/IN/" + names.back(), Pattern(40000, i));
  }
  Child run = Base({"S:\\IN", "D:\\OUT"});
  run.on_output = [](pid_t pid, const std::string& out) {
    size_t moving = 0;
    for (size_t at = 0; (at = out.find("Moving ", at)) != std::string::npos; ++at) ++moving;
    if (moving < 10) return false;
    kill(pid, SIGINT);
    return true;
  };
  const Result r = RunBinary(run);
  EXPECT_EQ(r.exit_status, 0) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
  ASSERT_GE(r.out.size(), 9u);
  // At the cursor; plain output, a text stream, ends with a line end.
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "*Break*\r\n");
  // Each file whole in the source, or whole in the destination, or, when the
  // break came between a copy's publish and its source's delete, whole in
  // both; the next run then delivers it once.
  uint32_t moved = 0;
  for (uint32_t i = 0; i < kFiles; ++i) {
    const std::string want = Pattern(40000, i);
    const bool in_source = tree.Exists("s/IN/" + names[i]);
    const bool in_dest = tree.Exists("d/OUT/" + names[i]);
    EXPECT_TRUE(in_source || in_dest) << names[i];
    if (in_source) {
      EXPECT_EQ(tree.Read("s/IN/" + names[i]), want) << names[i];
    }
    if (in_dest) {
      EXPECT_EQ(tree.Read("d/OUT/" + names[i]), want) << names[i];
      ++moved;
    }
  }
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, kFiles);
  // Besides the mails, at most the record of a copy published just before
  // the break, which the next run settles.
  std::vector<std::string> visible = tree.List("d/OUT");
  std::erase_if(visible,
                [](const std::string& name) { return name.starts_with(".tarnwick-pending-"); });
  EXPECT_EQ(visible.size(), static_cast<size_t>(moved))
      << ::testing::PrintToString(tree.List("d/OUT"));

  const Result next = RunBinary(Base({"S:\\IN", "D:\\OUT"}));
  EXPECT_EQ(next.exit_status, 0);
  EXPECT_TRUE(tree.List("s/IN").empty());
  EXPECT_EQ(tree.List("d/OUT"), names);
}

TEST_F(FatalAndBreakStop, KeyWaitAtTheConsoleIgnoresTypedAheadKeys) {
  tree.Write("s/IN/0000012A.MSG", "mail");
  // Keys typed while the shell sleeps reach the program as typed ahead.
  Tmux tmux("sleep 1; " + Command("S:\\\\IN S:\\\\NOPE"));
  tmux.SendKeys({"abc"});
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system", 10)) << tmux.Screen();
  const std::string screen = tmux.Screen();
  const size_t report = screen.find("Path not found in line 1 of module TARNWICK at address ");
  ASSERT_NE(report, std::string::npos) << screen;
  // The report's line, an empty line, then the prompt.
  const size_t prompt = screen.find("Hit any key to return to system");
  const size_t report_end = screen.find('\n', report);
  EXPECT_EQ(screen.substr(report_end, prompt - report_end), "\n\n") << screen;

  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_FALSE(WaitForStatus(0.1)) << "the typed-ahead keys ended the wait";
  tmux.SendKeys({"q"});
  ASSERT_TRUE(WaitForStatus(5)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=255\n");
}

// On the terminal that holds the screen, the line that names the cause
// comes after the screen has been given back: below the prompt, never
// inside the drawing.
TEST_F(FatalAndBreakStop, TheCauseLineFollowsTheScreenOnItsTerminal) {
  tree.Write("s/IN/0000012A.MSG", "mail");
  Tmux tmux(Command("S:\\\\IN S:\\\\NOPE"));
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system", 10)) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("tarnwick:"), std::string::npos) << tmux.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // keys before the wait are dropped
  tmux.SendKeys({"q"});
  ASSERT_TRUE(WaitForStatus(5)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("tarnwick: cannot ", 5)) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_LT(screen.find("Hit any key to return to system"), screen.find("tarnwick: ")) << screen;
  EXPECT_NE(screen.find("Path not found in line 1 of module TARNWICK at address "),
            std::string::npos);
}

TEST_F(FatalAndBreakStop, NoKeyWaitWhenStandardInputIsNotTheConsole) {
  tree.Write("s/IN/0000012A.MSG", "mail");
  Tmux tmux(Command("S:\\\\IN S:\\\\NOPE", " </dev/null"));
  ASSERT_TRUE(WaitForStatus(10)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=255\n");
  // (The terminal may still be taking in the program's last output.)
  EXPECT_TRUE(tmux.WaitFor("Path not found in line 1 of module TARNWICK at address ", 5))
      << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Hit any key"), std::string::npos) << tmux.Screen();
}

TEST_F(FatalAndBreakStop, PauseHoldsTheRunAndBreakAtTheConsoleWaitsForAKey) {
  constexpr uint32_t kFiles = 3000;
  for (uint32_t i = 0; i < kFiles; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%08X.MSG", i);
    tree.Write("s/IN/" + std::string(name),
               Pattern(12000, i));  // two blocks: the copy shows its progress
  }
  Tmux tmux(Command("S:\\\\IN D:\\\\OUT"));
  // A status line of the loop is on the screen: the run is under way.
  ASSERT_TRUE(tmux.WaitFor("S:\\IN\\", 10)) << tmux.Screen();
  tmux.SendKeys({"C-s"});
  // The key takes effect at the next step: wait until the count has held
  // for a while (a slow machine may take a moment), then it must hold on.
  size_t paused_at = tree.List("d/OUT").size();
  int held = 0;
  WaitUntil(
      [&] {
        const size_t now = tree.List("d/OUT").size();
        held = now == paused_at ? held + 1 : 0;
        paused_at = now;
        return held >= 6;
      },
      10);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(tree.List("d/OUT").size(), paused_at) << "the run went on while paused";
  ASSERT_LT(paused_at, static_cast<size_t>(kFiles)) << "the run ended before the pause";

  // A break while paused resumes the run; the next one stops it.
  tmux.SendKeys({"C-c"});
  WaitUntil([&] { return tree.List("d/OUT").size() >= paused_at + 3; }, 10);
  tmux.SendKeys({"C-c"});
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system", 10)) << tmux.Screen();
  const size_t moved = tree.List("d/OUT").size();
  EXPECT_GT(moved, paused_at);
  EXPECT_LT(moved, static_cast<size_t>(kFiles));
  const std::string screen = tmux.Screen();
  const size_t brk = screen.find("*Break*");
  ASSERT_NE(brk, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(screen.find('\n', brk), 2), "\nH") << screen;
  EXPECT_FALSE(WaitForStatus(0.3)) << "the break ended without the key wait";
  tmux.SendKeys({"x"});
  ASSERT_TRUE(WaitForStatus(5)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=0\n");
}

TEST_F(FatalAndBreakStop, ACrashStillGivesTheTerminalBack) {
  for (uint32_t i = 0; i < 3000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%08X.MSG", i);
    tree.Write("s/IN/" + std::string(name),
               Pattern(12000, i));  // two blocks: the copy shows its progress
  }
  // The program runs as a child of the window's shell, on its terminal, so
  // the test can kill it; the terminal's modes are read before and after.
  const std::string script = "exec 3<&0; stty -a > " + tree.Path("before") + "; (cd " +
                             tree.Path("work") + " && exec env TARNWICK_DRIVE_S=" + tree.Path("s") +
                             " TARNWICK_DRIVE_D=" + tree.Path("d") + " " + TARNWICK_BINARY +
                             " S:\\\\IN D:\\\\OUT) 0<&3 & echo $! > " + tree.Path("pid") +
                             "; wait $!; echo status=$? > " + tree.Path("status") + "; stty -a > " +
                             tree.Path("after") + "; sleep 30";
  Tmux tmux(script);
  ASSERT_TRUE(tmux.WaitFor("S:\\IN\\", 10)) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0");  // hidden while the run goes on
  const pid_t pid = std::stoi(tree.Read("pid"));
  ASSERT_EQ(kill(pid, SIGSEGV), 0);
  ASSERT_TRUE(WaitForStatus(10)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=139\n");
  // The shell takes the settings after the status; the terminal may still
  // be drawing the program's last output.
  WaitUntil(
      [&] {
        return tree.Exists("after") && !tree.Read("after").empty() &&
               tmux.Format("#{cursor_flag}") == "1";
      },
      5);
  EXPECT_EQ(tree.Read("after"), tree.Read("before"));
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

// Ctrl+Z between two steps: the run gives the terminal back (its modes as
// they were, the cursor shown) and stops, moving nothing while stopped; fg
// lets it go on, with its screen drawn again over what the shell wrote
// meanwhile and the cursor hidden again. The shell runs with job control
// (set -m), as an interactive one does.
TEST_F(FatalAndBreakStop, CtrlZStopsBetweenStepsAndFgRedrawsTheScreen) {
  for (uint32_t i = 0; i < 3000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%08X.MSG", i);
    tree.Write("s/IN/" + std::string(name), Pattern(12000, i));
  }
  const std::string script =
      "set -m\ncd " + tree.Path("work") + "\nstty -a > " + tree.Path("before") +
      "\nenv TARNWICK_DRIVE_S=" + tree.Path("s") + " TARNWICK_DRIVE_D=" + tree.Path("d") + " " +
      TARNWICK_BINARY + " 'S:\\IN' 'D:\\OUT'\necho stopped=$? > " + tree.Path("stopped") +
      "\nstty -a > " + tree.Path("during") + "\necho SHELL-WHILE-STOPPED\nwhile [ ! -e " +
      tree.Path("go") + " ]; do sleep 0.1; done\nfg\necho status=$? > " + tree.Path("status") +
      "\nstty -a > " + tree.Path("after") + "\nexec sleep 60\n";
  tree.Write("job.sh", script);
  Tmux tmux("bash " + tree.Path("job.sh"));
  ASSERT_TRUE(tmux.WaitFor("S:\\IN\\", 10)) << tmux.Screen();
  tmux.SendKeys({"C-z"});
  ASSERT_TRUE(
      WaitUntil([&] { return tree.Exists("stopped") && !tree.Read("stopped").empty(); }, 10))
      << tmux.Screen();
  EXPECT_EQ(tree.Read("stopped"), "stopped=148\n");  // 128 + SIGTSTP
  ASSERT_TRUE(tmux.WaitFor("SHELL-WHILE-STOPPED", 5)) << tmux.Screen();
  EXPECT_EQ(tree.Read("during"), tree.Read("before"));
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
  const size_t stopped_at = tree.List("d/OUT").size();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(tree.List("d/OUT").size(), stopped_at) << "the run went on while stopped";
  ASSERT_LT(stopped_at, 3000u) << "the run ended before the stop";

  tree.Write("go", "");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string screen = tmux.Screen();
        return screen.find("SHELL-WHILE-STOPPED") == std::string::npos &&
               screen.find("S:\\IN\\") != std::string::npos;
      },
      10))
      << tmux.Screen();
  EXPECT_TRUE(WaitUntil([&] { return tree.List("d/OUT").size() > stopped_at; }, 10));
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0");  // hidden again while the run goes on
  // The keys work again: the break stops it, and the key wait takes a key.
  tmux.SendKeys({"C-c"});
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system", 10)) << tmux.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // keys before the wait are dropped
  tmux.SendKeys({"x"});
  ASSERT_TRUE(WaitForStatus(5)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=0\n");
  ASSERT_TRUE(WaitUntil([&] { return tree.Exists("after") && !tree.Read("after").empty(); }, 5));
  EXPECT_EQ(tree.Read("after"), tree.Read("before"));
}

// Keys typed during a run that it does not use go back to the shell at its
// end, as typed-ahead keys do with other programs (where the host lets a
// process push keys into its terminal).
TEST_F(FatalAndBreakStop, KeysTypedDuringTheRunGoBackToTheShell) {
  if (tw_test::Exists("/proc/sys/dev/tty/legacy_tiocsti") &&
      tw_test::ReadFile("/proc/sys/dev/tty/legacy_tiocsti") == "0\n" && geteuid() != 0) {
    GTEST_SKIP() << "this kernel lets only root push keys into a terminal "
                    "(dev.tty.legacy_tiocsti is 0)";
  }
  for (uint32_t i = 0; i < 3000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%08X.MSG", i);
    tree.Write("s/IN/" + std::string(name), Pattern(12000, i));
  }
  Tmux tmux("cd " + tree.Path("work") + " && env TARNWICK_DRIVE_S=" + tree.Path("s") +
            " TARNWICK_DRIVE_D=" + tree.Path("d") + " " + TARNWICK_BINARY +
            " 'S:\\IN' 'D:\\OUT'; echo status=$? > " + tree.Path("status") +
            "; read -r line; echo \"$line\" > " + tree.Path("typed") + "; exec sleep 60");
  ASSERT_TRUE(tmux.WaitFor("S:\\IN\\", 10)) << tmux.Screen();
  tmux.SendKeys({"echo", "Space", "ahead", "Enter"});
  ASSERT_TRUE(WaitForStatus(60)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=0\n");
  ASSERT_EQ(tree.List("d/OUT").size(), 3000u) << "the keys came after the run";
  ASSERT_TRUE(WaitUntil([&] { return tree.Exists("typed") && !tree.Read("typed").empty(); }, 5))
      << tmux.Screen();
  EXPECT_EQ(tree.Read("typed"), "echo ahead\n");
}

// The run paused at its first status line, then Ctrl+P: printer echo on and
// the run resumed.
class PrinterEchoTest : public FatalAndBreakStop {
 protected:
  void Spool(uint32_t files) {
    for (uint32_t i = 0; i < files; ++i) {
      char name[16];
      snprintf(name, sizeof name, "%08X.MSG", i);
      tree.Write("s/IN/" + std::string(name),
                 Pattern(12000, i));  // two blocks: the copy shows its progress
    }
  }
  void EchoOn(const Tmux& tmux) {
    ASSERT_TRUE(tmux.WaitFor("S:\\IN\\", 10)) << tmux.Screen();
    tmux.SendKeys({"C-s"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.SendKeys({"C-p"});
  }
};

// Enough files that the run is still going when the keys arrive.
constexpr int kEchoFiles = 3000;

TEST_F(PrinterEchoTest, EchoesTheConsoleOutputToThePrinterFile) {
  Spool(kEchoFiles);
  Tmux tmux(Command("S:\\\\IN D:\\\\OUT", "", "TARNWICK_PRINTER=" + tree.Path("lpt1")));
  EchoOn(tmux);
  ASSERT_TRUE(WaitForStatus(60)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=0\n");
  EXPECT_EQ(tree.List("d/OUT").size(), static_cast<size_t>(kEchoFiles));
  const std::string printed = tree.Read("lpt1");
  EXPECT_NE(printed.find("Atempting to move S:\\IN\\"), std::string::npos)
      << printed.substr(0, 200);
  EXPECT_NE(printed.find("Moving S:\\IN\\"), std::string::npos);
  EXPECT_NE(printed.find("\r\n"), std::string::npos);
}

TEST_F(PrinterEchoTest, APrinterThatFailsStopsTheRun) {
  Spool(kEchoFiles);
  Tmux tmux(Command("S:\\\\IN D:\\\\OUT", "", "TARNWICK_PRINTER=" + tree.Path("no/such/lpt1")));
  EchoOn(tmux);
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system", 10)) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Device I/O error in line "), std::string::npos) << tmux.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // keys before the wait are dropped
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForStatus(5)) << tmux.Screen();
  EXPECT_EQ(Status(), "status=255\n");
  EXPECT_LT(tree.List("d/OUT").size(), static_cast<size_t>(kEchoFiles));
}

}  // namespace
}  // namespace stop_e2e
