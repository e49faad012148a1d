// The Windows machine's tests: a temporary tree with C: (and D:) mapped
// below it, the machine on it, and a file another process would hold, made
// here with the Win32 call such a process makes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/win/win_dos.h"
#include "support/machine_factory_win.h"
#include "support/temp_drives.h"
#include "support/utf16.h"

namespace tw_test {

class WinMachineTest : public ::testing::Test {
 protected:
  WinMachineTest() {
    drives.Map('C', "c");
    drives.Map('D', "d");
    machine = MakeWinDos(drives.Setup(drives.Path("c")));
  }

  // Reads a whole file through the machine; "" with a failed open.
  std::string ReadThrough(const std::string& path) {
    dos::Handle h = 0;
    if (!machine->open(path, dos::kRead, h).ok()) return "<no open>";
    std::string bytes;
    char buffer[4096];
    size_t done = 0;
    while (machine->read(h, buffer, sizeof buffer, done).ok() && done > 0)
      bytes.append(buffer, done);
    machine->close(h);
    return bytes;
  }

  // Writes a new file through the machine and closes it.
  dos::Status WriteThrough(const std::string& path, const std::string& bytes) {
    dos::Handle h = 0;
    const dos::Status made = machine->create(path, 0, h);
    if (!made.ok()) return made;
    size_t done = 0;
    machine->write(h, bytes.data(), bytes.size(), done);
    return machine->close(h);
  }

  TempDrives drives;
  std::unique_ptr<dos::win::WinDos> machine;
};

// A handle on a host file as another program would hold it.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, DWORD access, DWORD share)
      : h_(CreateFileW(Utf16(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

}  // namespace tw_test
