// A machine over the host one that records the file calls made and fails
// chosen ones: a drive not ready, a write fault, a write-protected medium, a
// sharing violation, no handle left, a short write.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/forwarding_dos.h"

namespace tw_files_test {

class FaultDos : public tw_test::ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;

  struct Fault {
    dos::Status status;
    uint16_t extended = 0;  // what 59h answers after it
    int skip = 0;           // calls of the service to let through first
    int times = 1;          // how many calls fail (-1: all)
  };
  // Keyed by service: open, create, close, read, write, seek, remove,
  // rename, find_first, find_next, device_info, get_file_time.
  std::map<std::string, Fault> faults;
  // Opened with write access, these paths are refused with code 5.
  std::set<std::string> read_only;
  // Each write moves at most this many bytes (a short write beyond).
  size_t write_limit = SIZE_MAX;

  std::vector<std::string> calls;
  int resets = 0;

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  dos::Status open(const std::string& path, uint8_t access, dos::Handle& handle) override {
    calls.push_back("open " + path + " " + std::to_string(access));
    if (Fired("open")) return last_;
    if (access != dos::kRead && read_only.count(path) != 0) {
      fired_ = true;
      ext_ = 5;
      return dos::Status::Fail(dos::kAccessDenied);
    }
    return ForwardingDos::open(path, access, handle);
  }
  dos::Status create(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    calls.push_back("create " + path);
    if (Fired("create")) return last_;
    return ForwardingDos::create(path, attribute, handle);
  }
  dos::Status close(dos::Handle handle) override {
    calls.push_back("close " + std::to_string(handle));
    const bool fault = Fired("close");
    const dos::Status st = ForwardingDos::close(handle);
    return fault ? last_ : st;  // the handle is gone either way, as after a failed DOS close
  }
  dos::Status read(dos::Handle handle, void* buffer, size_t count, size_t& done) override {
    calls.push_back("read " + std::to_string(count));
    if (Fired("read")) {
      done = 0;
      return last_;
    }
    return ForwardingDos::read(handle, buffer, count, done);
  }
  dos::Status write(dos::Handle handle, const void* buffer, size_t count, size_t& done) override {
    calls.push_back("write " + std::to_string(count));
    if (Fired("write")) {
      done = 0;
      return last_;
    }
    return ForwardingDos::write(handle, buffer, count < write_limit ? count : write_limit, done);
  }
  dos::Status seek(dos::Handle handle, int32_t offset, uint8_t origin,
                   uint32_t& position) override {
    calls.push_back("seek " + std::to_string(origin));
    if (Fired("seek")) return last_;
    return ForwardingDos::seek(handle, offset, origin, position);
  }
  dos::Status remove(const std::string& path) override {
    calls.push_back("remove " + path);
    if (Fired("remove")) return last_;
    return ForwardingDos::remove(path);
  }
  dos::Status rename(const std::string& a, const std::string& b) override {
    calls.push_back("rename " + a + " " + b);
    if (Fired("rename")) return last_;
    return ForwardingDos::rename(a, b);
  }
  dos::Status find_first(const std::string& spec, uint8_t attribute,
                         dos::FindArea& area) override {
    calls.push_back("find_first " + spec);
    if (Fired("find_first")) return last_;
    return ForwardingDos::find_first(spec, attribute, area);
  }
  dos::Status find_next(dos::FindArea& area) override {
    calls.push_back("find_next");
    if (Fired("find_next")) return last_;
    return ForwardingDos::find_next(area);
  }
  dos::Status device_info(dos::Handle handle, uint16_t& info) override {
    calls.push_back("device_info");
    if (Fired("device_info")) return last_;
    return ForwardingDos::device_info(handle, info);
  }
  dos::Status get_file_time(dos::Handle handle, uint16_t& time, uint16_t& date) override {
    calls.push_back("get_file_time");
    if (Fired("get_file_time")) return last_;
    return ForwardingDos::get_file_time(handle, time, date);
  }
  uint16_t extended_error() override {
    return fired_ ? ext_ : ForwardingDos::extended_error();
  }
  void reset_disk() override {
    calls.push_back("reset_disk");
    ++resets;
    ForwardingDos::reset_disk();
  }

 private:
  bool Fired(const std::string& service) {
    fired_ = false;
    auto it = faults.find(service);
    if (it == faults.end()) return false;
    Fault& f = it->second;
    if (f.skip > 0) {
      --f.skip;
      return false;
    }
    if (f.times == 0) return false;
    if (f.times > 0) --f.times;
    fired_ = true;
    ext_ = f.extended;
    last_ = f.status;
    return true;
  }

  bool fired_ = false;
  uint16_t ext_ = 0;
  dos::Status last_;
};

}  // namespace tw_files_test
