// The keyboard on Windows. The console's control handler takes the break
// key: Ctrl+Break is the break key, Ctrl+C has no effect, and closing the
// console, logging off or shutting down request the break, so that the run
// stops between two steps and ends on its own (the handler holds Windows
// off meanwhile). When standard input is a console, a small thread reads
// its key events and puts each through the hook rules: Pause (or Ctrl+Num
// Lock, which the PC keyboard sends as Pause) pauses, any other key resumes,
// Ctrl+P toggles printer echo; the others go into the type-ahead buffer,
// from which the key wait reads one key. Without a console there are no
// keys, and the control events are the only requests.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <thread>

#include "dos/keyboard.h"

namespace dos::win {

class WinKeyboard final : public Keyboard {
 public:
  explicit WinKeyboard(bool echo_offered);
  ~WinKeyboard() override;
  WinKeyboard(const WinKeyboard&) = delete;
  WinKeyboard& operator=(const WinKeyboard&) = delete;

  // At program start: the control handler in place (the break key with no
  // effect until the hook is in place).
  void Start();

  void install_hook() override;
  void remove_hook() override;
  void release() override;
  void reclaim() override;
  void wait_for_request() override;
  void discard_type_ahead() override;
  int read_key() override;

  // One key event as the reader gets it; public for the tests.
  void Key(WORD virtual_key, wchar_t character, DWORD control_keys);
  // One control event as the handler gets it; true when it is handled.
  bool Control(DWORD event);
  bool has_console() const { return console_; }

 private:
  void TakeConsole();
  void GiveBackConsole();
  void StartReader();
  void StopReader();
  void ReaderLoop();

  HANDLE input_ = INVALID_HANDLE_VALUE;
  bool echo_offered_;
  bool console_ = false;
  bool started_ = false;
  bool installed_ = false;
  DWORD start_mode_ = 0;
  HANDLE wake_ = nullptr;  // set by the reader and the handler
  HANDLE stop_ = nullptr;  // set to stop the reader

  std::mutex mutex_;
  std::deque<uint8_t> type_ahead_;
  std::thread reader_;
};

}  // namespace dos::win
