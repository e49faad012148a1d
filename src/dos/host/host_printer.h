// The printer on a POSIX host (dos/printer_device.h): the file or device
// that TARNWICK_PRINTER names, behind handle 4, appended to (a file is
// created when missing).
#pragma once

#include <memory>
#include <string>

#include "dos/printer_device.h"

namespace dos::host {

class HostPrinter final : public PrinterDevice {
 public:
  explicit HostPrinter(std::string path);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  // The printer TARNWICK_PRINTER names; null when it is unset or empty.
  static std::unique_ptr<HostPrinter> FromEnvironment();

 private:
  bool Open() override;
  size_t WriteSome(const char* bytes, size_t count) override;

  std::string path_;
  int fd_ = -1;
};

}  // namespace dos::host
