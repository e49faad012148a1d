// The display on a POSIX host: the screen of dos/ansi_screen.h drawn on the
// terminal of standard output, UTF-8 and colour as the locale variables,
// NO_COLOR and TERM say, the rows its window size hides left out. After
// another program ran, the terminal is asked where that program left its
// cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos/ansi_screen.h"

namespace dos::host {

class HostDisplay final : public AnsiScreen {
 public:
  struct Options : AnsiScreen::Options {
    int fd = 1;
    // Whether the terminal can be asked where its cursor is (standard input
    // and output are that terminal), and how long its answer may take.
    bool ask_cursor = false;
    int input_fd = 0;
    int ask_timeout_ms = 250;
  };

  explicit HostDisplay(const Options& options);
  ~HostDisplay() override;

  // The display of standard output, or null when standard output is not a
  // terminal of at least 80x24 or TERM is dumb (the console then writes
  // plain lines there).
  static std::unique_ptr<HostDisplay> ForStdout();
  // Whether `fd` is a terminal of at least 80 columns and 24 rows that
  // takes cursor controls.
  static bool Suitable(int fd);
  // The options from the environment and the size of terminal `fd`, and
  // whether its cursor can be asked.
  static Options OptionsFor(int fd);

  // Another program has just ended that may have printed on the terminal:
  // asks the terminal where its cursor is now, for the next resync. Called
  // before the keyboard takes the terminal back.
  void NoteForeignOutput();

  // Bytes sent to the terminal.
  uint64_t bytes_written() const { return bytes_written_; }

 private:
  bool Send(const std::string& bytes) override;
  int64_t NowNs() override;
  void Drawing() override;
  void Released() override;

  Options options_;
  uint64_t bytes_written_ = 0;
};

}  // namespace dos::host
