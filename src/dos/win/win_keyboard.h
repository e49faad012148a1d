// The keyboard on Windows (dos/threaded_keyboard.h). The console's control
// handler takes the break key: Ctrl+Break is the break key, Ctrl+C has no
// effect, and closing the console, logging off or shutting down request
// the break, so that the run stops between two steps and ends on its own
// (the handler holds Windows off meanwhile). When standard input is a
// console, the reader thread reads its key events as DOS keys
// (dos/virtual_keys.h): Pause pauses, any other key resumes, Ctrl+P toggles
// printer echo; the others go into the type-ahead buffer.
#pragma once

#include <windows.h>

#include "dos/threaded_keyboard.h"

namespace dos::win {

class WinKeyboard final : public ThreadedKeyboard {
 public:
  explicit WinKeyboard(bool echo_offered);
  ~WinKeyboard() override;

  // One key event as the reader gets it; public for the tests.
  void Key(WORD virtual_key, wchar_t character, DWORD control_keys);
  // One control event as the handler gets it; true when it is handled.
  bool Control(DWORD event);
  bool has_console() const { return has_input(); }

 private:
  // At the start the control handler goes in place.
  bool Open() override;
  void Close() override;
  void TakeInput() override;
  void GiveBackInput() override;
  void ReadKeys() override;
  void ResetReader() override;
  void StopReading() override;
  bool WaitForWake() override;
  bool Ending() override;
  void FlushInput() override;

  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD start_mode_ = 0;
  HANDLE wake_ = nullptr;  // set by the reader and the handler
  HANDLE stop_ = nullptr;  // set to stop the reader
};

}  // namespace dos::win
