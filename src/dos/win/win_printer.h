// The printer on Windows: the file or device that TARNWICK_PRINTER names,
// else PRN, behind handle 4. It is opened at its first write (appending to a
// file, which is made when missing); a printer that cannot be opened or
// takes fewer bytes than it was given makes the write come back short.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "dos/char_device.h"

namespace dos::win {

class WinPrinter final : public CharDevice {
 public:
  explicit WinPrinter(std::wstring path);
  ~WinPrinter() override;
  WinPrinter(const WinPrinter&) = delete;
  WinPrinter& operator=(const WinPrinter&) = delete;

  size_t write(const char* bytes, size_t count) override;

  // The printer TARNWICK_PRINTER names, or PRN.
  static std::unique_ptr<WinPrinter> FromEnvironment();

 private:
  std::wstring path_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
};

}  // namespace dos::win
