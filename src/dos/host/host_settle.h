// Files whose writers the machine cannot see. A read lease tells whether any
// process writes a file, but only for the run's own files (or with the
// capability to lease others'), and only for writers on this host's kernel:
// a FUSE or network folder is written behind the mount too. There a file
// counts as mail only once it has been quiet for the settle time: two looks
// at its length and its times, at least that long apart on this host's
// monotonic clock (never a file's time against the clock: a remote writer's
// clock differs).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "dos/host/held_folder.h"
#include "dos/settle.h"

namespace dos::host {

// Whether writers to the folder's files may be out of the local kernel's
// sight: a FUSE or network file system by the folder's statfs type.
bool WritersOutOfSight(const HeldFolder& folder);

// This host's monotonic clock.
int64_t MonotonicNanos();

Look LookOf(const struct stat& st);

// A fresh look at a name in the folder, past the client's attribute cache
// where the host can do that (statx with AT_STATX_FORCE_SYNC). False when
// the name cannot be looked at.
bool LookAgain(const HeldFolder& folder, const std::string& name, Look& look);

}  // namespace dos::host
