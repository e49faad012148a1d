#include "dos/hidden_name.h"

namespace dos {
namespace {

constexpr std::string_view kPrefix = ".tarnwick-";
constexpr std::string_view kSuffix = ".tmp";

bool IsRunCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

}  // namespace

std::string HiddenName(std::string_view run, uint64_t n) {
  std::string name(kPrefix);
  name += run;
  name += '-';
  name += std::to_string(n);
  name += kSuffix;
  return name;
}

std::string PendingName(std::string_view run, uint64_t n) {
  std::string name(kPrefix);
  name += "pending-";
  name += run;
  name += '-';
  name += std::to_string(n);
  return name;
}

bool PendingNameRun(std::string_view name, std::string& run) {
  constexpr std::string_view kPending = ".tarnwick-pending-";
  if (!name.starts_with(kPending)) return false;
  name.remove_prefix(kPending.size());
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return false;
  for (char c : name.substr(0, dash)) {
    if (!IsRunCharacter(c)) return false;
  }
  for (char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return false;
  }
  run = std::string(name.substr(0, dash));
  return true;
}

std::string AsideName(std::string_view run, uint64_t n) {
  std::string name(kPrefix);
  name += "aside-";
  name += run;
  name += '-';
  name += std::to_string(n);
  return name;
}

bool HiddenNameRun(std::string_view name, std::string& run) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return false;
  for (char c : name.substr(0, dash)) {
    if (!IsRunCharacter(c)) return false;
  }
  for (char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return false;
  }
  run = std::string(name.substr(0, dash));
  return true;
}

}  // namespace dos
