// What the tests of holds and hidden files need to stand in for another run:
// a lock held as a live run of another host (or PID namespace) holds the
// locks of its hidden files, and this host's boot id as hidden names carry
// it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>

namespace reliability {

// An open file description lock on a file (made when missing), held for the
// object's life.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~LockHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

// This host's boot id as hidden names carry it: its first 12 hex digits;
// empty where it cannot be read.
inline std::string BootDigits() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id, digits;
  std::getline(in, id);
  for (char c : id) {
    if (std::isxdigit(static_cast<unsigned char>(c)) && digits.size() < 12) digits += c;
  }
  return digits;
}

}  // namespace reliability
