#include "run/run_state.h"

namespace run {
namespace {

std::string DrivePart(const std::string& dir) {
  std::string part = dir.substr(0, 2);
  for (char& c : part) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return part;
}

}  // namespace

bool SameDrive(const std::string& from, const std::string& to) {
  return DrivePart(from) == DrivePart(to);
}

}  // namespace run
