#include "dos/win/win_keyboard.h"

#include <atomic>
#include <string>

#include "dos/keyboard_hook.h"
#include "dos/win/win_text.h"

namespace dos::win {
namespace {

std::atomic<WinKeyboard*> g_keyboard{nullptr};
std::atomic<bool> g_terminating{false};

// The BIOS keeps 15 keys; later ones are dropped, as it drops them.
constexpr size_t kTypeAheadKeys = 15;

BOOL WINAPI OnControl(DWORD event) {
  WinKeyboard* keyboard = g_keyboard.load();
  return keyboard && keyboard->Control(event) ? TRUE : FALSE;
}

bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
      return true;
    default:
      return false;
  }
}

}  // namespace

WinKeyboard::WinKeyboard(bool echo_offered) : echo_offered_(echo_offered) {
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

WinKeyboard::~WinKeyboard() {
  remove_hook();
  if (wake_) CloseHandle(wake_);
  if (stop_) CloseHandle(stop_);
}

void WinKeyboard::Start() {
  if (started_) return;
  started_ = true;
  g_keyboard.store(this);
  SetConsoleCtrlHandler(&OnControl, TRUE);
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  console_ =
      input_ != nullptr && input_ != INVALID_HANDLE_VALUE && GetConsoleMode(input_, &start_mode_);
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
  int key = -1;
  if (virtual_key == VK_PAUSE || (virtual_key == VK_NUMLOCK && ctrl)) {
    key = kPauseKey;
  } else if (virtual_key == VK_CANCEL) {
    return;  // Ctrl+Break comes as a control event
  } else if (character != 0) {
    std::string code;
    Cp437FromWide(std::wstring(1, character), code);
    key = static_cast<uint8_t>(code[0]);
    // Ctrl+S is an ordinary key here: only Pause pauses.
    if (key == kPauseKey) key = 0x100 | kPauseKey;
  } else if (!IsModifier(virtual_key)) {
    key = 0;  // an extended key (arrows, F keys): DOS gives 0 first
  }
  if (key < 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool plain_ctrl_s = key > 0xFF;
    const uint8_t byte = static_cast<uint8_t>(key & 0xFF);
    bool keep = false;
    if (plain_ctrl_s) {
      // Through the hook as a key that is neither pause nor echo.
      keep = HookKey(requests_, 0x00, echo_offered_);
    } else {
      keep = HookKey(requests_, byte, echo_offered_);
    }
    if (keep && type_ahead_.size() < kTypeAheadKeys) type_ahead_.push_back(byte);
  }
  SetEvent(wake_);
}

void WinKeyboard::TakeConsole() {
  if (!console_) return;
  // Keys one at a time, no echo, Ctrl+C a key rather than a signal.
  SetConsoleMode(input_, start_mode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                           ENABLE_PROCESSED_INPUT));
}

void WinKeyboard::GiveBackConsole() {
  if (console_) SetConsoleMode(input_, start_mode_);
}

void WinKeyboard::install_hook() {
  Start();
  if (installed_) return;
  installed_ = true;
  TakeConsole();
  StartReader();
  requests_.armed.store(1);
}

void WinKeyboard::remove_hook() {
  requests_.armed.store(0);
  StopReader();
  if (installed_) GiveBackConsole();
  installed_ = false;
  if (started_) {
    SetConsoleCtrlHandler(&OnControl, FALSE);
    g_keyboard.store(nullptr);
  }
  started_ = false;
}

void WinKeyboard::release() {
  StopReader();
  if (installed_) GiveBackConsole();
}

void WinKeyboard::reclaim() {
  if (installed_) {
    TakeConsole();
    StartReader();
  }
}

void WinKeyboard::StartReader() {
  if (!console_ || reader_.joinable()) return;
  ResetEvent(stop_);
  reader_ = std::thread([this] { ReaderLoop(); });
}

void WinKeyboard::StopReader() {
  if (!reader_.joinable()) return;
  SetEvent(stop_);
  reader_.join();
}

void WinKeyboard::ReaderLoop() {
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
      for (WORD r = 0; r < (key.wRepeatCount ? key.wRepeatCount : 1); ++r) {
        Key(key.wVirtualKeyCode, key.uChar.UnicodeChar, key.dwControlKeyState);
      }
    }
  }
}

void WinKeyboard::wait_for_request() {
  notify_before_wait();
  while (requests_.pending.load(std::memory_order_acquire) == 0) {
    WaitForSingleObject(wake_, INFINITE);
  }
}

void WinKeyboard::discard_type_ahead() {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ahead_.clear();
  if (console_) FlushConsoleInputBuffer(input_);
}

int WinKeyboard::read_key() {
  notify_before_wait();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!type_ahead_.empty()) {
        const int key = type_ahead_.front();
        type_ahead_.pop_front();
        return key;
      }
      if (!reader_.joinable()) return -1;
    }
    if (g_terminating.load()) return -1;
    WaitForSingleObject(wake_, INFINITE);
  }
}

}  // namespace dos::win
