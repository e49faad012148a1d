/*
 * Decides between rename and copy by text alone: c:\IN and C:\OUT both reduce to C: and match.
 */
#include "run/run_state.h"

#include "dos/ascii.h"

namespace run {
namespace {

std::string DrivePart(const std::string& dir) { return dos::AsciiUpper(dir.substr(0, 2)); }

}  // namespace

bool SameDrive(const std::string& from, const std::string& to) {
  return DrivePart(from) == DrivePart(to);
}

}  // namespace run
