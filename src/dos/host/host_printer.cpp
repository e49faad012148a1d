#include "dos/host/host_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace dos::host {

HostPrinter::HostPrinter(std::string path) : path_(std::move(path)) {}

HostPrinter::~HostPrinter() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<HostPrinter> HostPrinter::FromEnvironment() {
  const char* path = std::getenv("TARNWICK_PRINTER");
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_unique<HostPrinter>(path);
}

bool HostPrinter::Open() {
  // Non-blocking for the open only: a FIFO with no reader is a printer that
  // is not there, not a reason to hang.
  fd_ =
      open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd_ < 0) return false;
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

size_t HostPrinter::WriteSome(const char* bytes, size_t count) {
  for (;;) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
}

}  // namespace dos::host
