// The keyboard on a POSIX host. The keys come from the terminal on standard
// input, when it is one and the process is in its foreground: a small thread
// reads them (the terminal in non-canonical mode without echo, the interrupt
// key still making SIGINT and the suspend key SIGTSTP, flow control off so
// that Ctrl+S reaches the program) and puts each through the hook rules,
// which set the request flags, or into the type-ahead buffer. So the check
// before each step costs no system call. The break key is the interrupt
// signals (host_signals.h). Without a terminal there are no keys, and the
// signals are the only requests.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "dos/keyboard.h"

namespace dos::host {

class HostKeyboard final : public Keyboard {
 public:
  // `fd` is the terminal to read (standard input); `echo_offered` whether a
  // printer is attached, so that Ctrl+P toggles echo.
  explicit HostKeyboard(int fd = 0, bool echo_offered = false);
  ~HostKeyboard() override;
  HostKeyboard(const HostKeyboard&) = delete;
  HostKeyboard& operator=(const HostKeyboard&) = delete;

  // At program start: the interrupt signals become the break key (with no
  // effect until the hook is in place) and the terminal's modes are noted.
  void Start();

  void install_hook() override;
  void remove_hook() override;
  void release() override;
  void reclaim() override;
  void wait_for_request() override;
  void discard_type_ahead() override;
  int read_key() override;
  // Ctrl+Z between two steps: the terminal's modes as they were at start,
  // the process stopped; once it goes on, the terminal taken again where the
  // process has its foreground.
  void suspend() override;

  // Around a suspend: the display gives the terminal back before, and draws
  // the whole screen again after.
  std::function<void()> before_suspend;
  std::function<void()> after_resume;

  bool has_terminal() const { return terminal_; }

  // Puts the terminal's modes back as they were at Start; async-signal-safe,
  // for the crash path.
  static void RestoreTerminal();

 private:
  void TakeTerminal();
  // At the end: the keys typed during the run that it did not use (up to
  // the type-ahead's 15) go back into the terminal's input for the shell,
  // where the host lets a process push input into its terminal.
  void GiveBackTypeAhead();
  void StartReader();
  void StopReader();
  void ReaderLoop();
  void Wake();
  void DrainWake();

  int fd_;
  bool echo_offered_;
  bool started_ = false;
  bool installed_ = false;
  bool terminal_ = false;
  int wake_[2] = {-1, -1};  // signals and the reader wake the main thread
  int stop_[2] = {-1, -1};  // the main thread stops the reader

  std::mutex mutex_;
  std::deque<uint8_t> type_ahead_;
  bool input_ended_ = false;
  std::thread reader_;
};

}  // namespace dos::host
