/*
 * Converts between call kinds and names through one table indexed by the enumerator's value, so
 * both directions share the same spelling.
 */
#include "dos/testing/call_kind.h"

#include <array>

namespace dos {
namespace {

using namespace std::string_view_literals;

// Entries stand in enumerator order. Too few entries would still compile, leaving an empty last
// name that ParseCallKind matches to empty text.
constexpr std::array<std::string_view, kCallKinds> kNames = {
    "any"sv,    "open"sv,       "create"sv,     "read"sv,     "write"sv,
    "close"sv,  "seek"sv,       "remove"sv,     "rename"sv,   "find"sv,
    "exec"sv,   "time"sv,       "devinfo"sv,    "commit"sv,   "freespace"sv,
    "curdir"sv, "samefolder"sv, "holdfolder"sv, "identity"sv,
};

}  // namespace

std::string_view CallKindName(CallKind kind) {
  const size_t i = static_cast<size_t>(kind);
  return i < kNames.size() ? kNames[i] : "?"sv;
}

bool ParseCallKind(std::string_view name, CallKind& kind) {
  if (name == "call") name = "any";
  if (name == "delete") name = "remove";
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) {
      kind = static_cast<CallKind>(i);
      return true;
    }
  }
  return false;
}

}  // namespace dos
