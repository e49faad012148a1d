// A machine that hands every call on and writes down the file calls made,
// with their arguments: which access codes an open tried, the order of the
// closes, how many bytes each read and write asked for.
#pragma once

#include <string>
#include <vector>

#include "dos/dos_wrapper.h"

namespace tw_files_test {

// Each call is recorded before it is handed on, so one that the wrapped machine refuses is still
// in the list, and the list keeps the order in which calls were made.
class CallLog : public dos::DosWrapper {
 public:
  using DosWrapper::DosWrapper;

  // Nothing here clears the list, so a test interested in one step takes a count before it and
  // compares afterwards.
  std::vector<std::string> calls;
  int resets = 0;

  // Calls whose record begins with `prefix`.
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 can match only at the start. "read" counts "read 30" and "read 6"
    // alike, "read 30" would also count "read 300", and an empty prefix counts every record.
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  dos::Status open(const std::string& path, uint8_t access, dos::Handle& handle) override {
    // to_string writes the access code as a number, so an open with code 2 ends in " 2".
    calls.push_back("open " + path + " " + std::to_string(access));
    return DosWrapper::open(path, access, handle);
  }
  dos::Status create(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    calls.push_back("create " + path);
    return DosWrapper::create(path, attribute, handle);
  }
  dos::Status close(dos::Handle handle) override {
    calls.push_back("close " + std::to_string(handle));
    return DosWrapper::close(handle);
  }
  dos::Status read(dos::Handle handle, void* buffer, size_t count, size_t& done) override {
    // This is the size asked for. `done` is not recorded, so a short transfer looks the same here
    // as a full one.
    calls.push_back("read " + std::to_string(count));
    return DosWrapper::read(handle, buffer, count, done);
  }
  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    calls.push_back("write " + std::to_string(count));
    return DosWrapper::write(handle, buffer, count, done);
  }
  dos::Status seek(dos::Handle handle, int32_t offset, uint8_t origin,
                   uint32_t& position) override {
    // Only the origin is kept, without handle or offset, so seek counts cover all open files
    // together.
    calls.push_back("seek " + std::to_string(origin));
    return DosWrapper::seek(handle, offset, origin, position);
  }
  dos::Status remove(const std::string& path) override {
    calls.push_back("remove " + path);
    return DosWrapper::remove(path);
  }
  dos::Status rename(const std::string& a, const std::string& b) override {
    calls.push_back("rename " + a + " " + b);
    return DosWrapper::rename(a, b);
  }
  dos::Status find_first(const std::string& filespec, uint8_t attribute,
                         dos::FindArea& area) override {
    calls.push_back("find_first " + filespec);
    return DosWrapper::find_first(filespec, attribute, area);
  }
  dos::Status find_next(dos::FindArea& area) override {
    calls.push_back("find_next");
    return DosWrapper::find_next(area);
  }
  dos::Status device_info(dos::Handle handle, uint16_t& info) override {
    calls.push_back("devinfo");
    return DosWrapper::device_info(handle, info);
  }
  void reset_disk() override {
    // The record places the reset among the other calls, while the counter gives the bare total.
    calls.push_back("reset_disk");
    ++resets;
    DosWrapper::reset_disk();
  }
};

}  // namespace tw_files_test
