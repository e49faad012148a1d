/*
 * Builds the names through one routine and reads them back through one strict parser, with the
 * kind and suffix telling the forms apart. Aside names are only built here; no function here reads
 * them back.
 */
#include "dos/hidden_name.h"

namespace dos {
namespace {

constexpr std::string_view kPrefix = kHiddenPrefix;
constexpr std::string_view kSuffix = ".tmp";

// Neither '-' nor '_' counts, so a pending name read as a plain hidden one fails: its run would be
// "pending-" and more.
bool IsRunCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

// "<prefix><kind><run>-<n><suffix>".
std::string NameOf(std::string_view kind, std::string_view run, uint64_t n,
                   std::string_view suffix) {
  std::string name(kPrefix);
  name += kind;
  name += run;
  name += '-';
  name += std::to_string(n);
  name += suffix;
  return name;
}

// The run in a name of that form; false for any other name.
bool RunOf(std::string_view name, std::string_view kind, std::string_view suffix,
           std::string& run) {
  if (!name.starts_with(kPrefix) || !name.ends_with(suffix)) return false;
  name.remove_prefix(kPrefix.size());
  if (!name.starts_with(kind)) return false;
  name.remove_prefix(kind.size());
  // Cannot cut too much: the prefix ends in '-', which ".tmp" lacks, so the two never overlap.
  name.remove_suffix(suffix.size());
  // ".tarnwick-a.7-12.tmp" is down to "a.7-12" here: the dash at 3 parts run "a.7" from count
  // "12". An empty run or count is refused.
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return false;
  for (char c : name.substr(0, dash)) {
    if (!IsRunCharacter(c)) return false;
  }
  for (char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return false;
  }
  // Set only on success; a refused name leaves the caller's string as it was.
  run = std::string(name.substr(0, dash));
  return true;
}

}  // namespace

std::string HiddenName(std::string_view run, uint64_t n) { return NameOf("", run, n, kSuffix); }

bool HiddenNameRun(std::string_view name, std::string& run) {
  return RunOf(name, "", kSuffix, run);
}

std::string PendingName(std::string_view run, uint64_t n) { return NameOf("pending-", run, n, ""); }

bool PendingNameRun(std::string_view name, std::string& run) {
  // A record carried in its name has its fields behind the first '_'.
  return RunOf(name.substr(0, name.find('_')), "pending-", "", run);
}

std::string AsideName(std::string_view run, uint64_t n) { return NameOf("aside-", run, n, ""); }

}  // namespace dos
