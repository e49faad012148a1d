// A machine that hands every call on to another one. Tests derive from it and
// override the services they want to change (a clock set by the test, a fault
// injected into one call) over the real host machine.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"

namespace tw_test {

// Each override makes one call to the service of the same name on the inner machine, with the same
// arguments, and gives back its answer unchanged. A derived class therefore changes just what it
// overrides. Calls the inner machine makes to itself do not pass through here, so an override sees
// only what comes from the caller of this object.
class ForwardingDos : public dos::Dos {
 public:
  // The inner machine is neither copied nor owned and must outlive this object. As this class is
  // itself a dos::Dos, one forwarding machine can be stacked on another.
  explicit ForwardingDos(dos::Dos& inner) : inner_(inner) {}

  dos::Version version() override { return inner_.version(); }
  uint8_t current_drive() override { return inner_.current_drive(); }
  dos::FreeSpace free_space(uint8_t drive) override { return inner_.free_space(drive); }
  dos::Status current_directory(uint8_t drive, std::string& dir) override {
    return inner_.current_directory(drive, dir);
  }
  dos::Status create(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    return inner_.create(path, attribute, handle);
  }
  dos::Status open(const std::string& path, uint8_t access, dos::Handle& handle) override {
    return inner_.open(path, access, handle);
  }
  dos::Status close(dos::Handle handle) override { return inner_.close(handle); }
  // The count in `done` comes straight from the inner machine, so a short read stays short; an
  // override that wants to shorten a transfer must adjust `done` itself.
  dos::Status read(dos::Handle handle, void* buffer, size_t count, size_t& done) override {
    return inner_.read(handle, buffer, count, done);
  }
  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    return inner_.write(handle, buffer, count, done);
  }
  dos::Status seek(dos::Handle handle, int32_t offset, uint8_t origin,
                   uint32_t& position) override {
    return inner_.seek(handle, offset, origin, position);
  }
  dos::Status remove(const std::string& path) override { return inner_.remove(path); }
  dos::Status rename(const std::string& old_path, const std::string& new_path) override {
    return inner_.rename(old_path, new_path);
  }
  // The caller's own area is passed on by reference here and in find_next, and nothing about a
  // search is kept in this class.
  dos::Status find_first(const std::string& filespec, uint8_t attribute,
                         dos::FindArea& area) override {
    return inner_.find_first(filespec, attribute, area);
  }
  dos::Status find_next(dos::FindArea& area) override { return inner_.find_next(area); }
  dos::Status device_info(dos::Handle handle, uint16_t& info) override {
    return inner_.device_info(handle, info);
  }
  // Asks the inner machine, which knows nothing of a failure made up in an override. A test that
  // injects one and cares about this answer must override this service too.
  uint16_t extended_error() override { return inner_.extended_error(); }
  dos::Status get_file_time(dos::Handle handle, uint16_t& time, uint16_t& date) override {
    return inner_.get_file_time(handle, time, date);
  }
  dos::Status set_file_time(dos::Handle handle, uint16_t time, uint16_t date) override {
    return inner_.set_file_time(handle, time, date);
  }
  void reset_disk() override { inner_.reset_disk(); }
  dos::Status commit(dos::Handle handle) override { return inner_.commit(handle); }
  dos::Status same_folder(const std::string& a, const std::string& b, bool& same) override {
    return inner_.same_folder(a, b, same);
  }
  dos::Status hold_folder(const std::string& dir) override { return inner_.hold_folder(dir); }
  // Date and time are separate services: a test that sets the clock has to override both to keep
  // them in step.
  dos::Date get_date() override { return inner_.get_date(); }
  dos::Time get_time() override { return inner_.get_time(); }
  std::vector<std::string> environment() override { return inner_.environment(); }
  std::string command_tail() override { return inner_.command_tail(); }
  dos::Status exec(const std::string& program, const std::string& tail) override {
    return inner_.exec(program, tail);
  }

 protected:
  // Open to derived classes, so that an override can still reach the real service before or after
  // its own work.
  dos::Dos& inner_;
};

}  // namespace tw_test
