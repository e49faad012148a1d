/*
 * Keeps one Win32 handle from the first write until destruction; a failed open is remembered in
 * failed_, so later writes return 0 without trying the path again.
 */
#include "dos/win/win_printer.h"

namespace dos::win {

WinPrinter::WinPrinter(std::wstring path) : path_(std::move(path)) {}

WinPrinter::~WinPrinter() {
  if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
}

std::unique_ptr<WinPrinter> WinPrinter::FromEnvironment() {
  wchar_t value[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"TARNWICK_PRINTER", value, MAX_PATH);
  // A result of 0 means a missing or empty variable, and one of MAX_PATH or more means the value
  // did not fit.
  if (n == 0 || n >= MAX_PATH) return std::make_unique<WinPrinter>(L"PRN");
  return std::make_unique<WinPrinter>(std::wstring(value, n));
}

size_t WinPrinter::write(const char* bytes, size_t count) {
  if (h_ == INVALID_HANDLE_VALUE && !failed_) {
    h_ = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h_ == INVALID_HANDLE_VALUE) failed_ = true;
  }
  if (h_ == INVALID_HANDLE_VALUE) return 0;
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    // A success that wrote nothing also ends the loop, which could otherwise spin forever.
    if (!WriteFile(h_, bytes + done, static_cast<DWORD>(count - done), &n, nullptr) || n == 0)
      break;
    done += n;
  }
  return done;
}

}  // namespace dos::win
