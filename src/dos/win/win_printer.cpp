/*
 * Sends printer output through one handle, which Open fills, WriteSome appends to and the
 * destructor closes.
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
  // The call gives 0 for an unset or empty variable and the needed size for a value too long, so
  // either case falls back to PRN.
  if (n == 0 || n >= MAX_PATH) return std::make_unique<WinPrinter>(L"PRN");
  return std::make_unique<WinPrinter>(std::wstring(value, n));
}

bool WinPrinter::Open() {
  h_ = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h_ != INVALID_HANDLE_VALUE;
}

size_t WinPrinter::WriteSome(const char* bytes, size_t count) {
  DWORD n = 0;
  return WriteFile(h_, bytes, static_cast<DWORD>(count), &n, nullptr) ? n : 0;
}

}  // namespace dos::win
