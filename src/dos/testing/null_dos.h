// A machine for unit tests of single procedures: every call fails with
// "invalid function" (or answers a fixed default), so a test derives from it
// and overrides only the services the procedure under test uses.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"

namespace dos {

class NullDos : public Dos {
 public:
  Version version() override { return {}; }
  uint8_t current_drive() override { return 2; }
  FreeSpace free_space(uint8_t) override { return {}; }
  Status current_directory(uint8_t, std::string&) override { return Refused(); }
  Status create(const std::string&, uint8_t, Handle&) override { return Refused(); }
  Status open(const std::string&, uint8_t, Handle&) override { return Refused(); }
  Status close(Handle) override { return Refused(); }
  Status discard(Handle) override { return Refused(); }
  Status create_new(const std::string&, uint8_t, Handle&) override { return Refused(); }
  Status read(Handle, void*, size_t, size_t& done) override {
    done = 0;
    return Refused();
  }
  Status write(Handle, const void*, size_t, size_t& done) override {
    done = 0;
    return Refused();
  }
  Status seek(Handle, int32_t, uint8_t, uint32_t&) override { return Refused(); }
  Status remove(const std::string&) override { return Refused(); }
  Status rename(const std::string&, const std::string&) override { return Refused(); }
  Status find_first(const std::string&, uint8_t, FindArea&) override { return Refused(); }
  Status find_next(FindArea&) override { return Refused(); }
  Status device_info(Handle, uint16_t&) override { return Refused(); }
  uint16_t extended_error() override { return kInvalidFunction; }
  Status get_file_time(Handle, uint16_t&, uint16_t&) override { return Refused(); }
  Status set_file_time(Handle, uint16_t, uint16_t) override { return Refused(); }
  void reset_disk() override {}
  Status commit(Handle) override { return Refused(); }
  Status file_identity(Handle, FileIdentity&) override { return Refused(); }
  Status same_file(const std::string&, const FileIdentity&, bool&) override { return Refused(); }
  Status same_folder(const std::string&, const std::string&, bool&) override { return Refused(); }
  Date get_date() override { return {}; }
  Time get_time() override { return {}; }
  std::vector<std::string> environment() override { return {}; }
  std::string command_tail() override { return {}; }
  Status exec(const std::string&, const std::string&) override { return Refused(); }

 private:
  // Private, so derived machines build their own Status values.
  static Status Refused() { return Status::Fail(kInvalidFunction); }
};

}  // namespace dos
