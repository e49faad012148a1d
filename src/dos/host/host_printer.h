// The printer on a POSIX host: the file or device that TARNWICK_PRINTER
// names, behind handle 4. It is opened at its first write (appending to a
// file, which is created when missing); a printer that cannot be opened or
// takes fewer bytes than it was given makes the write come back short.
#pragma once

#include <memory>
#include <string>

#include "dos/char_device.h"

namespace dos::host {

class HostPrinter final : public CharDevice {
 public:
  explicit HostPrinter(std::string path);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  size_t write(const char* bytes, size_t count) override;

  // The printer TARNWICK_PRINTER names; null when it is unset or empty.
  static std::unique_ptr<HostPrinter> FromEnvironment();

 private:
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace dos::host
