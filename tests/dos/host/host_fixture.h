// The host machine itself on a tree of temporary drives, for the tests of
// what only it has.
#pragma once

#include <memory>
#include <string>

#include "dos/host/host_dos.h"
#include "support/machine_factory_posix.h"
#include "support/temp_drives.h"

namespace tw_host_test {

// The host machine on the drives of `drives`, working in `cwd` (empty: the
// folder of the lowest mapped letter).
inline std::unique_ptr<dos::host::HostDos> MakeHostDos(const tw_test::TempDrives& drives,
                                                       const std::string& cwd = "") {
  return tw_test::MakeHostDos(drives.Setup(cwd));
}

}  // namespace tw_host_test
