// A temporary drive C: with the current directory \SPOOL, the host machine
// on it behind a fault-injecting wrapper, and the file layer on top.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "dos/host/host_dos.h"
#include "fail/raise.h"
#include "files/file_layer.h"
#include "fault_dos.h"

namespace tw_files_test {

namespace fs = std::filesystem;

// The reason a step stopped with, 0 when it did not stop.
inline uint16_t StopOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const fail::Stop& stop) {
    return stop.reason;
  }
  return 0;
}

inline uint16_t E(uint8_t number) { return fail::ErrorCode(number); }

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    std::string pattern = (fs::temp_directory_path() / "twfiles.XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "SPOOL");
    fs::create_directory(root_ / "OTHER");
    host_ = std::make_unique<dos::host::HostDos>(Config());
    faulty_ = std::make_unique<FaultDos>(*host_);
    files_ = std::make_unique<files::FileLayer>(*faulty_);
  }
  ~FilesTest() override {
    files_->CloseAll();
    files_.reset();
    faulty_.reset();
    host_.reset();
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  virtual dos::host::HostConfig Config() {
    dos::host::HostConfig config;
    config.drives['C'] = root_.string();
    config.drives['D'] = (root_ / "OTHER").string();
    config.working_directory = (root_ / "SPOOL").string();
    return config;
  }

  // Host files by their path under the drive's folder, e.g. "SPOOL/A.TXT".
  fs::path Host(const std::string& rel) const { return root_ / rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    std::ofstream(Host(rel), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& rel) const { return fs::exists(Host(rel)); }
  size_t Entries(const std::string& rel) const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(Host(rel)), {}));
  }

  fs::path root_;
  std::unique_ptr<dos::host::HostDos> host_;
  std::unique_ptr<FaultDos> faulty_;
  std::unique_ptr<files::FileLayer> files_;
};

}  // namespace tw_files_test
