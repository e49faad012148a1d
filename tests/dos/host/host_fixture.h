// The host machine itself on a tree of temporary drives, for the tests of
// what only it has.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "dos/host/host_dos.h"
#include "support/machine_factory_posix.h"
#include "support/temp_drives.h"
#include "support/wait.h"

namespace tw_host_test {

// The host machine on the drives of `drives`, working in `cwd` (empty: the
// folder of the lowest mapped letter).
inline std::unique_ptr<dos::host::HostDos> MakeHostDos(const tw_test::TempDrives& drives,
                                                       const std::string& cwd = "") {
  return tw_test::MakeHostDos(drives.Setup(cwd));
}

// Another process's writer opens `path` for appending, on a thread of its
// own, so that a lease the machine holds breaks at once rather than after
// the kernel's lease-break time. The descriptor; -1 when the open failed,
// -2 when it did not come through in time.
inline int OpenAsWriter(const std::string& path) {
  std::atomic<int> opened{-2};
  std::thread writer([&] { opened = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); });
  const bool through = tw_test::WaitUntil([&] { return opened.load() != -2; }, 20);
  writer.join();
  return through ? opened.load() : -2;
}

}  // namespace tw_host_test
