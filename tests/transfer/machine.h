// A whole machine for unit tests of the transfer procedures: temporary
// drives C: (the current directory at its root) and D:, the machine of the
// build over them, optionally wrapped by a test's own machine, a memory
// display, the console and the file layer.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "dos/video_memory.h"
#include "files/file_layer.h"
#include "support/temp_drives.h"

namespace tw_transfer_test {

// Drives C: and D: in the folders c and d of a temporary tree.
class Drives : public tw_test::TempDrives {
 public:
  Drives() {
    Map('C', "c");
    Map('D', "d");
  }
  // The names the program can see: without the machine's own hidden files
  // (a copy's pending record stays after a stop for the next run).
  std::vector<std::string> Visible(const std::string& rel) const {
    std::vector<std::string> names = List(rel);
    std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
    return names;
  }
  size_t Count(const std::string& rel) const { return Visible(rel).size(); }
};

// What sits on a machine: a memory display, the console, the file layer.
struct MachineParts {
  explicit MachineParts(dos::Dos& dos) : console(dos, video), files(dos) {}
  dos::MemoryVideo video;
  console::Console console;
  files::FileLayer files;
};

}  // namespace tw_transfer_test
