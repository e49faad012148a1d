// A host folder held open for the run: the descriptor that the machine's
// *at calls work relative to, and the folder's identity when it was opened.
#pragma once

#include <cstdint>
#include <string>

namespace dos::host {

struct HeldFolder {
  std::string path;  // host path: the drive's folder and the host names on the way
  int fd = -1;       // O_RDONLY | O_DIRECTORY, not inherited
  uint64_t dev = 0;
  uint64_t ino = 0;
};

// Joins a host folder and a name with one slash.
std::string JoinHost(const std::string& folder, const std::string& name);

}  // namespace dos::host
