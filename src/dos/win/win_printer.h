// The printer on Windows (dos/printer_device.h): the file or device that
// TARNWICK_PRINTER names, else PRN, behind handle 4, appended to (a file is
// made when missing).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "dos/printer_device.h"

namespace dos::win {

class WinPrinter final : public PrinterDevice {
 public:
  explicit WinPrinter(std::wstring path);
  ~WinPrinter() override;
  WinPrinter(const WinPrinter&) = delete;
  WinPrinter& operator=(const WinPrinter&) = delete;

  // The printer TARNWICK_PRINTER names, or PRN.
  static std::unique_ptr<WinPrinter> FromEnvironment();

 private:
  bool Open() override;
  size_t WriteSome(const char* bytes, size_t count) override;

  std::wstring path_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace dos::win
