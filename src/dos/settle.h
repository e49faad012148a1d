// The settle of files whose writers a machine cannot see: a file counts as
// mail only once two looks at it (identity, length, times), at least the
// settle time apart on the host's monotonic clock, agree. What the host
// cannot do without its system calls (the looks, the clock, the pause) is
// the host's; the setting and what the run tells of the files left for a
// later pass are the same everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// The settle time from TARNWICK_SETTLE=SECONDS in the environment block (0
// turns it off); a few seconds when unset or unreadable.
int64_t SettleNanos(const std::vector<std::string>& environment);

// One look at a file: its identity, length and times.
struct Look {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const Look&) const = default;
};

// The lines for the host's error stream after the run that name the files
// of `directory` left for a later pass, and why: twenty names, then a
// count.
void TellLeftOut(std::vector<std::string>& told, const std::string& directory,
                 const std::vector<std::string>& names, const std::string& why);

// The line that says once why a folder's files wait for the settle time:
// the folder is a FUSE or network one (`out_of_sight`), or its files are
// another user's and no lease can be had on them.
std::string UnseenWriters(const std::string& directory, bool out_of_sight, int64_t settle_ns);

}  // namespace dos
