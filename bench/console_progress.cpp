// What a running block count costs on a terminal: a 66-column progress line
// and its count shown 100,000 times through the console on the host display,
// drawn into a pseudo-terminal whose other end is drained. Reports the CPU
// time, the draws made and the bytes the terminal received, with the normal
// coalescing and with every change drawn at once, and for calls that change
// nothing on the screen.
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "console/console.h"
#include "dos/host/host_display.h"
#include "dos/testing/null_dos.h"

namespace {

class ConsoleDos : public dos::NullDos {
 public:
  dos::Status device_info(dos::Handle, uint16_t& info) override {
    info = dos::kDevIsDevice | dos::kDevConsoleIn | dos::kDevConsoleOut;
    return dos::Status::Ok();
  }
};

double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Figures {
  double cpu_main;
  double cpu_process;
  double wall;
  uint64_t draws;
  uint64_t bytes;
  uint64_t drained;
};

// `changing`: the count goes up each time; otherwise it stays the same.
Figures Run(int64_t interval_ns, int calls, bool changing) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    std::exit(1);
  }
  termios modes{};
  tcgetattr(slave, &modes);
  cfmakeraw(&modes);
  tcsetattr(slave, TCSANOW, &modes);

  std::atomic<uint64_t> drained{0};
  std::thread drain([&] {
    char buffer[65536];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) drained += uint64_t(n);
  });

  Figures f{};
  {
    dos::host::HostDisplay::Options options;
    options.fd = slave;
    options.utf8 = true;
    options.colour = true;
    options.interval_ns = interval_ns;
    dos::host::HostDisplay display(options);
    ConsoleDos machine;
    console::Console screen(machine, display);
    screen.OPENCONSOLE();
    console::STARTSCREEN(screen);
    screen.CLEARVIEWPORT();
    display.flush();
    const uint64_t draws0 = display.draws();
    const uint64_t bytes0 = display.bytes_written();

    // "Moving " and the source, 58 characters; the count takes 8 more.
    const std::string text = "Moving C:\\SPOOL\\IN\\0000012A.MSG to D:\\SPOOL\\OUT\\0000012A";
    const double cpu0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    for (int block = 1; block <= calls; ++block) {
      screen.SETCOLOURS(7, 0);
      screen.SETCOLOURS(14, 6);
      screen.PLACECURSOR(12, 15);
      screen.SHOWTEXT(text);
      screen.SHOWNUMBER(changing ? block + 100000 : 100000);
      screen.ENDLINE();
    }
    display.flush();
    f.cpu_main = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    f.wall = Seconds(CLOCK_MONOTONIC) - wall0;
    f.draws = display.draws() - draws0;
    f.bytes = display.bytes_written() - bytes0;
    screen.CLOSECONSOLE();
    close(slave);
    drain.join();
    f.cpu_process = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
  }
  close(master);
  f.drained = drained;
  return f;
}

void Report(const char* name, int calls, const Figures& f) {
  std::printf(
      "%-34s calls %7d  cpu %.3f s (process %.3f s)  wall %.3f s  draws %7llu  "
      "bytes %9llu  (%.1f per draw, %.3f per call)\n",
      name, calls, f.cpu_main, f.cpu_process, f.wall, static_cast<unsigned long long>(f.draws),
      static_cast<unsigned long long>(f.bytes), f.draws ? double(f.bytes) / double(f.draws) : 0.0,
      double(f.bytes) / calls);
}

}  // namespace

int main() {
  constexpr int kCalls = 100000;
  Report("count rising, coalesced (4 ms)", kCalls, Run(4'000'000, kCalls, true));
  Report("count rising, every change drawn", kCalls, Run(0, kCalls, true));
  Report("count rising, every change, 10x", kCalls / 10, Run(0, kCalls / 10, true));
  Report("count unchanged, every change", kCalls, Run(0, kCalls, false));
  return 0;
}
