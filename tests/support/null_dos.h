// A machine for unit tests of single procedures: every call fails with
// "invalid function" (or answers a fixed default), so a test derives from it
// and overrides only the services the procedure under test uses.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"

namespace tw_test {

// Services that return a Status share one refusal, while the others answer with empty or fixed
// values and so cannot signal that they were not meant to be called. A test that depends on the
// date, the version or the environment has to override that service, or it works with the default
// without noticing.
class NullDos : public dos::Dos {
 public:
  dos::Version version() override { return {}; }
  uint8_t current_drive() override { return 2; }
  dos::FreeSpace free_space(uint8_t) override { return {}; }
  dos::Status current_directory(uint8_t, std::string&) override { return Refused(); }
  dos::Status create(const std::string&, uint8_t, dos::Handle&) override { return Refused(); }
  dos::Status open(const std::string&, uint8_t, dos::Handle&) override { return Refused(); }
  dos::Status close(dos::Handle) override { return Refused(); }
  // The count is cleared even though the call fails, so a caller that looks at `done` finds no
  // bytes moved; the buffer is left as it was.
  dos::Status read(dos::Handle, void*, size_t, size_t& done) override {
    done = 0;
    return Refused();
  }
  dos::Status write(dos::Handle, const void*, size_t, size_t& done) override {
    done = 0;
    return Refused();
  }
  // The position is not written, just as create and open leave their handle alone: after a refusal
  // the caller's variable holds what it held before.
  dos::Status seek(dos::Handle, int32_t, uint8_t, uint32_t&) override { return Refused(); }
  dos::Status remove(const std::string&) override { return Refused(); }
  dos::Status rename(const std::string&, const std::string&) override { return Refused(); }
  dos::Status find_first(const std::string&, uint8_t, dos::FindArea&) override { return Refused(); }
  dos::Status find_next(dos::FindArea&) override { return Refused(); }
  dos::Status device_info(dos::Handle, uint16_t&) override { return Refused(); }
  // The same code that Refused carries, so both ways of asking for the cause agree. A derived
  // class that fails with another code should override this as well if the procedure under test
  // asks for it.
  uint16_t extended_error() override { return dos::kInvalidFunction; }
  dos::Status get_file_time(dos::Handle, uint16_t&, uint16_t&) override { return Refused(); }
  dos::Status set_file_time(dos::Handle, uint16_t, uint16_t) override { return Refused(); }
  void reset_disk() override {}
  dos::Status commit(dos::Handle) override { return Refused(); }
  dos::Status same_folder(const std::string&, const std::string&, bool&) override {
    return Refused();
  }
  dos::Date get_date() override { return {}; }
  dos::Time get_time() override { return {}; }
  std::vector<std::string> environment() override { return {}; }
  std::string command_tail() override { return {}; }
  dos::Status exec(const std::string&, const std::string&) override { return Refused(); }

 private:
  // Private, so derived classes build their own failures with dos::Status::Fail.
  static dos::Status Refused() { return dos::Status::Fail(dos::kInvalidFunction); }
};

}  // namespace tw_test
