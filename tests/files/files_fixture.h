// Temporary drives C: (current directory \SPOOL) and D:, the machine of the
// build on them behind the fault-injecting machine and a call log, and the
// file layer on top.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "call_log.h"
#include "dos/testing/faulty_dos.h"
#include "fail/raise.h"
#include "files/file_layer.h"
#include "support/raised.h"
#include "support/temp_drives.h"

namespace tw_files_test {

namespace fs = std::filesystem;

// Error number `number` as the message code a raise carries.
inline uint16_t E(uint8_t number) { return fail::ErrorCode(number); }

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    drives_.Map('C', "c");
    drives_.MakeDir("c/SPOOL");
    drives_.MakeDir("c/OTHER");
    drives_.Map('D', "d");
    machine_ = drives_.Machine(drives_.Folder('C') + "/SPOOL");
    faulty_ = std::make_unique<dos::FaultyDos>(*machine_);
    log_ = std::make_unique<CallLog>(*faulty_);
    files_ = std::make_unique<files::FileLayer>(*log_);
  }
  ~FilesTest() override {
    if (files_) files_->CloseAll();
  }

  // The next `times` calls of a service, after `skip` more, fail with
  // `status` (a DOS code or a critical error), 59h answering `extended`.
  void Fail(const std::string& service, dos::Status status, uint16_t extended = 0, int times = 1,
            int skip = 0) {
    dos::CallKind kind = dos::CallKind::kAny;
    ASSERT_TRUE(dos::ParseCallKind(service, kind)) << service;
    for (int i = 0; i < times; ++i) {
      dos::Fault f;
      f.kind = kind;
      f.nth = faulty_->calls(kind) + 1 + static_cast<uint32_t>(skip + i);
      f.action = status.critical ? dos::Fault::Action::kCritical : dos::Fault::Action::kCode;
      f.code = status.code;
      f.extended = extended;
      f.critical_code = status.critical_code;
      f.device = status.device;
      faulty_->Add(f);
    }
  }
  // The next `times` writes move only `bytes` bytes.
  void ShortWrites(size_t bytes, int times) {
    for (int i = 0; i < times; ++i) {
      dos::Fault f;
      f.kind = dos::CallKind::kWrite;
      f.nth = faulty_->calls(dos::CallKind::kWrite) + 1 + static_cast<uint32_t>(i);
      f.action = dos::Fault::Action::kShortWrite;
      f.short_bytes = bytes;
      faulty_->Add(f);
    }
  }

  // Host files by their path under drive C:'s folder, e.g. "SPOOL/A.TXT".
  std::string Host(const std::string& rel) const { return drives_.Folder('C') + "/" + rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    tw_test::WriteFile(Host(rel), bytes);
  }
  std::string Get(const std::string& rel) const { return tw_test::ReadFile(Host(rel)); }
  bool Exists(const std::string& rel) const { return tw_test::Exists(Host(rel)); }
  // A file as the program sees it, read through the machine itself (no
  // fault, no log): a created file stays unpublished, invisible on the host,
  // until it is committed or closed with content or the machine ends.
  // nullopt when it cannot be opened.
  std::optional<std::string> Seen(const std::string& dos_path) const {
    dos::Handle h = 0;
    if (!machine_->open(dos_path, dos::kRead, h).ok()) return std::nullopt;
    std::string bytes;
    char buf[4096];
    size_t done = 0;
    while (machine_->read(h, buf, sizeof buf, done).ok() && done > 0) bytes.append(buf, done);
    machine_->close(h);
    return bytes;
  }
  // The end of the machine, as at the end of the process: what it still
  // holds back is published.
  void EndMachine() {
    files_->CloseAll();
    files_.reset();
    log_.reset();
    faulty_.reset();
    machine_.reset();
  }
  size_t Entries(const std::string& rel) const {
    return tw_test::List(rel.empty() ? drives_.Folder('C') : Host(rel)).size();
  }

  tw_test::TempDrives drives_;
  std::unique_ptr<dos::Dos> machine_;
  std::unique_ptr<dos::FaultyDos> faulty_;
  std::unique_ptr<CallLog> log_;
  std::unique_ptr<files::FileLayer> files_;
};

}  // namespace tw_files_test
