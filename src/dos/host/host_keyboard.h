// The keyboard on a POSIX host (dos/threaded_keyboard.h). The keys come
// from the terminal on standard input, when it is one and the process is in
// its foreground: the reader thread reads them, the terminal in
// non-canonical mode without echo, the interrupt key still making SIGINT
// and the suspend key SIGTSTP, flow control off so that Ctrl+S reaches the
// program. The break key is the interrupt signals (host_signals.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "dos/threaded_keyboard.h"

namespace dos::host {

class HostKeyboard final : public ThreadedKeyboard {
 public:
  // `fd` is the terminal to read (standard input, unless given); `echo_offered`
  // whether a printer is attached, so that Ctrl+P toggles echo.
  explicit HostKeyboard(int fd, bool echo_offered = false);
  explicit HostKeyboard(bool echo_offered) : HostKeyboard(0, echo_offered) {}
  ~HostKeyboard() override;

  // Around the listing command SIGINT is the command interpreter's.
  void release() override;
  void reclaim() override;
  // Ctrl+Z between two steps: the terminal's modes as they were at start,
  // the process stopped; once it goes on, the terminal taken again where the
  // process has its foreground.
  void suspend() override;

  // Around a suspend: the display gives the terminal back before, and draws
  // the whole screen again after.
  std::function<void()> before_suspend;
  std::function<void()> after_resume;

  bool has_terminal() const { return has_input(); }

  // Puts the terminal's modes back as they were at Start; async-signal-safe,
  // for the crash path.
  static void RestoreTerminal();

 private:
  // At the start the interrupt signals become the break key and the
  // terminal's modes are noted.
  bool Open() override;
  void Close() override;
  void TakeInput() override;
  void GiveBackInput() override { RestoreTerminal(); }
  // At the end: the keys typed during the run that it did not use go back
  // into the terminal's input for the shell, where the host lets a process
  // push input into its terminal.
  void GiveBack(std::deque<uint8_t>& keys) override;
  void ReadKeys() override;
  void ResetReader() override;
  void StopReading() override;
  bool WaitForWake() override;
  bool Ending() override;
  void FlushInput() override;
  void Wake();
  void DrainWake();

  int fd_;
  int wake_[2] = {-1, -1};  // signals and the reader wake the main thread
  int stop_[2] = {-1, -1};  // the main thread stops the reader
};

}  // namespace dos::host
