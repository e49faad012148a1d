// A machine that hands every call on to another one, as a storage engine's
// environment wrapper does. A machine that changes a few services of another
// (the fault-injecting machine, a call log, a test's clock) derives from it
// and overrides only those.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"

namespace dos {

// Holds a reference to another Dos and answers each service by calling the same one there, so
// arguments, results and out-parameters pass through unchanged. Handles, search numbers and
// failure records stay with the inner machine. Construction registers the wrapper there through
// route_through and destruction clears the registration, so calls can also come back up: DriveDos
// runs its built-in DIR on the registered machine, where overrides see what the command asks for.
class DosWrapper : public Dos {
 public:
  // With B wrapped around A around a machine, A registers first; B's registration then passes down
  // through A, and the machine ends up with B, the outermost.
  explicit DosWrapper(Dos& inner) : inner_(inner) { inner_.route_through(this); }
  // Without this the machine would keep a pointer to a destroyed wrapper. The call needs inner_
  // alive, so the inner machine must outlive this one.
  ~DosWrapper() override { inner_.route_through(nullptr); }
  // Copies would share one registration, and the first one destroyed would clear it for the other.
  DosWrapper(const DosWrapper&) = delete;
  DosWrapper& operator=(const DosWrapper&) = delete;
  void route_through(Dos* outer) override { inner_.route_through(outer); }

  Version version() override { return inner_.version(); }
  uint8_t current_drive() override { return inner_.current_drive(); }
  FreeSpace free_space(uint8_t drive) override { return inner_.free_space(drive); }
  Status current_directory(uint8_t drive, std::string& dir) override {
    return inner_.current_directory(drive, dir);
  }
  Status create(const std::string& path, uint8_t attribute, Handle& handle) override {
    return inner_.create(path, attribute, handle);
  }
  Status open(const std::string& path, uint8_t access, Handle& handle) override {
    return inner_.open(path, access, handle);
  }
  Status create_new(const std::string& path, uint8_t attribute, Handle& handle) override {
    return inner_.create_new(path, attribute, handle);
  }
  Status close(Handle handle) override { return inner_.close(handle); }
  // DriveDos ends a discard by calling its own close, so an override of close in a derived class
  // does not see that one.
  Status discard(Handle handle) override { return inner_.discard(handle); }
  Status read(Handle handle, void* buffer, size_t count, size_t& done) override {
    return inner_.read(handle, buffer, count, done);
  }
  Status write(Handle handle, const void* buffer, size_t count, size_t& done) override {
    return inner_.write(handle, buffer, count, done);
  }
  Status seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) override {
    return inner_.seek(handle, offset, origin, position);
  }
  Status remove(const std::string& path) override { return inner_.remove(path); }
  Status rename(const std::string& old_path, const std::string& new_path) override {
    return inner_.rename(old_path, new_path);
  }
  Status find_first(const std::string& filespec, uint8_t attribute, FindArea& area) override {
    return inner_.find_first(filespec, attribute, area);
  }
  // The area carries the search number that find_first got from the inner machine, so both calls
  // must reach the same machine.
  Status find_next(FindArea& area) override { return inner_.find_next(area); }
  Status device_info(Handle handle, uint16_t& info) override {
    return inner_.device_info(handle, info);
  }
  // An override that makes up a failure must answer here too, because the inner machine still
  // reports its own last error.
  uint16_t extended_error() override { return inner_.extended_error(); }
  Status get_file_time(Handle handle, uint16_t& time, uint16_t& date) override {
    return inner_.get_file_time(handle, time, date);
  }
  Status set_file_time(Handle handle, uint16_t time, uint16_t date) override {
    return inner_.set_file_time(handle, time, date);
  }
  void reset_disk() override { inner_.reset_disk(); }
  Status commit(Handle handle) override { return inner_.commit(handle); }
  Status commit_copy(Handle copy, Handle source) override {
    return inner_.commit_copy(copy, source);
  }
  Status delivered_before(const std::string& path, bool& delivered) override {
    return inner_.delivered_before(path, delivered);
  }
  Status file_identity(Handle handle, FileIdentity& identity) override {
    return inner_.file_identity(handle, identity);
  }
  Status same_file(const std::string& path, const FileIdentity& identity, bool& same) override {
    return inner_.same_file(path, identity, same);
  }
  Status deletable(const std::string& path) override { return inner_.deletable(path); }
  Status same_folder(const std::string& a, const std::string& b, bool& same) override {
    return inner_.same_folder(a, b, same);
  }
  Status hold_folder(const std::string& dir) override { return inner_.hold_folder(dir); }
  // DriveDos dates new files by its own clock, so overriding the date or time changes only what
  // callers are told.
  Date get_date() override { return inner_.get_date(); }
  Time get_time() override { return inner_.get_time(); }
  std::vector<std::string> environment() override { return inner_.environment(); }
  std::string command_tail() override { return inner_.command_tail(); }
  std::string argument_refusal() override { return inner_.argument_refusal(); }
  Cause last_failure() override { return inner_.last_failure(); }
  Cause listing_failure() override { return inner_.listing_failure(); }
  void keep_failure(bool keep) override { inner_.keep_failure(keep); }
  std::vector<std::string> names_without_form(const std::string& dir) override {
    return inner_.names_without_form(dir);
  }
  void tell_host(const std::string& line) override { inner_.tell_host(line); }
  Status exec(const std::string& program, const std::string& tail) override {
    return inner_.exec(program, tail);
  }

 protected:
  Dos& inner_;
};

}  // namespace dos
