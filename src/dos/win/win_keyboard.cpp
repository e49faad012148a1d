/*
 * Feeds console key events and control events to the shared threaded keyboard. Two sources run
 * beside the program: ReadKeys, which turns input records into DOS keys, and the control handler,
 * which Windows calls on a thread of its own. Both set wake_, which ends WaitForWake; stop_ ends
 * ReadKeys.
 */
#include "dos/win/win_keyboard.h"

#include <atomic>

#include "dos/keyboard_hook.h"
#include "dos/virtual_keys.h"

namespace dos::win {
namespace {

// The handler gets no context argument, so it finds the keyboard here; a second Open would take
// the place of the first.
std::atomic<WinKeyboard*> g_keyboard{nullptr};
// Never cleared: once the process is told to end, Ending stays true.
std::atomic<bool> g_terminating{false};

BOOL WINAPI OnControl(DWORD event) {
  WinKeyboard* keyboard = g_keyboard.load();
  return keyboard && keyboard->Control(event) ? TRUE : FALSE;
}

// The codes of dos/virtual_keys.h are the Windows headers' own.
static_assert(vk::kCancel == VK_CANCEL && vk::kShift == VK_SHIFT && vk::kControl == VK_CONTROL &&
              vk::kMenu == VK_MENU && vk::kPause == VK_PAUSE && vk::kCapital == VK_CAPITAL &&
              vk::kLeftWin == VK_LWIN && vk::kRightWin == VK_RWIN && vk::kNumLock == VK_NUMLOCK &&
              vk::kScroll == VK_SCROLL && vk::kLeftShift == VK_LSHIFT &&
              vk::kRightMenu == VK_RMENU);

}  // namespace

// wake_ resets itself as one wait takes it, and several sets before that wait count as one; stop_
// stays set until ResetReader.
WinKeyboard::WinKeyboard(bool echo_offered) : ThreadedKeyboard(echo_offered) {
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

WinKeyboard::~WinKeyboard() {
  remove_hook();
  if (wake_) CloseHandle(wake_);
  if (stop_) CloseHandle(stop_);
}

bool WinKeyboard::Open() {
  // Stored before the handler goes in, so that an early event finds it.
  g_keyboard.store(this);
  SetConsoleCtrlHandler(&OnControl, TRUE);
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  // GetConsoleMode fails when input is a file or pipe; the result is then false, though the
  // handler stays in place.
  return input_ != nullptr && input_ != INVALID_HANDLE_VALUE &&
         GetConsoleMode(input_, &start_mode_);
}

void WinKeyboard::Close() {
  SetConsoleCtrlHandler(&OnControl, FALSE);
  g_keyboard.store(nullptr);
}

bool WinKeyboard::Control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return true;  // no effect, as the program was specified
    case CTRL_BREAK_EVENT:
      HookBreak(requests_);
      SetEvent(wake_);
      return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The host asks the process to end: the break, always, and the key
      // wait ends. The handler returns only when Windows gives up waiting;
      // the run ends the process before that.
      g_terminating.store(true);
      // The flag is up before the wake, so a woken wait that asks Ending gets true.
      Request(requests_, requests_.break_requested);
      SetEvent(wake_);
      Sleep(INFINITE);
      return true;
    default:
      return false;
  }
}

void WinKeyboard::Key(WORD virtual_key, wchar_t character, DWORD control_keys) {
  const bool ctrl = (control_keys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const VirtualKey key = DosKeyOf(virtual_key, character, ctrl);
  if (!key.typed) return;
  Offer(key.key, key.hooked);
  SetEvent(wake_);
}

void WinKeyboard::TakeInput() {
  // Keys one at a time, no echo, Ctrl+C a key rather than a signal.
  SetConsoleMode(input_, start_mode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                           ENABLE_PROCESSED_INPUT));
}

void WinKeyboard::GiveBackInput() { SetConsoleMode(input_, start_mode_); }

void WinKeyboard::ResetReader() { ResetEvent(stop_); }

void WinKeyboard::StopReading() { SetEvent(stop_); }

void WinKeyboard::ReadKeys() {
  // With both signalled the lower index is reported, so stop_ comes before waiting keys.
  HANDLE waits[2] = {stop_, input_};
  for (;;) {
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0 + 1) return;
    INPUT_RECORD records[16];
    DWORD n = 0;
    if (!ReadConsoleInputW(input_, records, 16, &n)) return;
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      // A held key may come as one record: a count of 3 gives three keys, and 0 counts as one.
      for (WORD r = 0; r < (key.wRepeatCount ? key.wRepeatCount : 1); ++r) {
        Key(key.wVirtualKeyCode, key.uChar.UnicodeChar, key.dwControlKeyState);
      }
    }
  }
}

bool WinKeyboard::WaitForWake() {
  WaitForSingleObject(wake_, INFINITE);
  return true;
}

bool WinKeyboard::Ending() { return g_terminating.load(); }

void WinKeyboard::FlushInput() { FlushConsoleInputBuffer(input_); }

}  // namespace dos::win
