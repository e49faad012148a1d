// A whole machine for unit tests of the transfer procedures: a temporary
// folder as drive C: (the current directory at its root) and one as drive
// D:, the host machine over them, optionally wrapped by a test's own
// machine, a memory display, the console and the file layer.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/console.h"
#include "dos/host/host_dos.h"
#include "dos/video_memory.h"
#include "files/file_layer.h"

namespace tw_transfer_test {

class TempTree {
 public:
  TempTree() {
    char tmpl[] = "/tmp/tw_transfer.XXXXXX";
    root_ = std::filesystem::canonical(mkdtemp(tmpl)).string();
    std::filesystem::create_directories(root_ + "/c");
    std::filesystem::create_directories(root_ + "/d");
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& content) const {
    std::ofstream(Path(rel), std::ios::binary) << content;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream f(Path(rel), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Path(rel)); }
  size_t Count(const std::string& rel) const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Path(rel))) ++n;
    return n;
  }
  dos::host::HostConfig Config() const {
    dos::host::HostConfig config;
    config.drives = {{'C', Path("c")}, {'D', Path("d")}};
    config.working_directory = Path("c");
    return config;
  }

 private:
  std::string root_;
};

// What sits on a machine: a memory display, the console, the file layer.
struct MachineParts {
  explicit MachineParts(dos::Dos& dos) : console(dos, video), files(dos) {}
  dos::MemoryVideo video;
  console::Console console;
  files::FileLayer files;
};

}  // namespace tw_transfer_test
