// Small in-memory machines for the fuzz targets: a base whose every service
// refuses (or gives a fixed default), and a machine with drive C: and one
// file held in memory. No host I/O, so one run of a target is fast and
// repeatable.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace tw_fuzz {

// Every call refuses with "invalid function"; drives do not exist; standard
// handles are not devices. A target overrides what its code uses.
class RefusingDos : public dos::Dos {
 public:
  dos::Version version() override { return {}; }
  uint8_t current_drive() override { return 2; }  // C:
  dos::FreeSpace free_space(uint8_t) override { return {}; }
  dos::Status current_directory(uint8_t, std::string&) override { return No(); }
  dos::Status create(const std::string&, uint8_t, dos::Handle&) override { return No(); }
  dos::Status open(const std::string&, uint8_t, dos::Handle&) override { return No(); }
  dos::Status close(dos::Handle) override { return No(); }
  dos::Status read(dos::Handle, void*, size_t, size_t& done) override {
    done = 0;
    return No();
  }
  dos::Status write(dos::Handle, const void*, size_t, size_t& done) override {
    done = 0;
    return No();
  }
  dos::Status seek(dos::Handle, int32_t, uint8_t, uint32_t&) override { return No(); }
  dos::Status remove(const std::string&) override { return No(); }
  dos::Status rename(const std::string&, const std::string&) override { return No(); }
  dos::Status find_first(const std::string&, uint8_t, dos::FindArea&) override { return No(); }
  dos::Status find_next(dos::FindArea&) override { return No(); }
  dos::Status device_info(dos::Handle, uint16_t&) override { return No(); }
  uint16_t extended_error() override { return dos::kInvalidFunction; }
  dos::Status get_file_time(dos::Handle, uint16_t&, uint16_t&) override { return No(); }
  dos::Status set_file_time(dos::Handle, uint16_t, uint16_t) override { return No(); }
  void reset_disk() override {}
  dos::Status commit(dos::Handle) override { return No(); }
  dos::Status same_folder(const std::string&, const std::string&, bool&) override { return No(); }
  dos::Date get_date() override { return {}; }
  dos::Time get_time() override { return {}; }
  std::vector<std::string> environment() override { return {}; }
  std::string command_tail() override { return {}; }
  dos::Status exec(const std::string&, const std::string&) override { return No(); }

 protected:
  static dos::Status No() { return dos::Status::Fail(dos::kInvalidFunction); }
};

// Drive C: (current) and D: exist; C:'s current directory is `c_directory`
// (system form: no drive, no leading backslash, "" at the root), D:'s is
// its root. Other letters are drives that are not there.
class DrivesDos : public RefusingDos {
 public:
  std::string c_directory = "SPOOL";

  dos::FreeSpace free_space(uint8_t drive) override {
    if (drive == 0) drive = current_drive() + 1;
    if (drive != 3 && drive != 4) return {};  // sectors_per_cluster FFFFh
    return {8, 1000, 512, 2000};
  }
  dos::Status current_directory(uint8_t drive, std::string& dir) override {
    if (drive == 0) drive = current_drive() + 1;
    if (drive == 3) {
      dir = c_directory;
    } else if (drive == 4) {
      dir.clear();
    } else {
      return dos::Status::Fail(dos::kInvalidDrive);
    }
    return dos::Status::Ok();
  }
};

// One disk file, C:\LIST.DAT, whose bytes are `content`, open for reading
// under one handle at a time. `read_limit` caps what one read brings, so a
// target can make line ends fall across buffer fills.
class OneFileDos : public DrivesDos {
 public:
  static constexpr const char* kPath = "C:\\LIST.DAT";
  static constexpr dos::Handle kHandle = 5;

  explicit OneFileDos(std::string bytes) : content(std::move(bytes)) { c_directory.clear(); }

  std::string content;
  size_t read_limit = 0xFFFF;
  size_t delivered = 0;  // bytes handed out by all reads
  bool is_open = false;

  dos::Status open(const std::string& path, uint8_t access, dos::Handle& handle) override {
    if (path != kPath) return dos::Status::Fail(dos::kFileNotFound);
    if (access != dos::kRead || is_open) return dos::Status::Fail(dos::kAccessDenied);
    is_open = true;
    pointer_ = 0;
    handle = kHandle;
    return dos::Status::Ok();
  }
  dos::Status close(dos::Handle handle) override {
    if (handle != kHandle || !is_open) return dos::Status::Fail(dos::kInvalidHandle);
    is_open = false;
    return dos::Status::Ok();
  }
  dos::Status read(dos::Handle handle, void* buffer, size_t count, size_t& done) override {
    done = 0;
    if (handle != kHandle || !is_open) return dos::Status::Fail(dos::kInvalidHandle);
    const size_t left = content.size() - std::min(pointer_, content.size());
    done = std::min({count, left, read_limit});
    if (done) std::memcpy(buffer, content.data() + pointer_, done);
    pointer_ += done;
    delivered += done;
    return dos::Status::Ok();
  }
  dos::Status seek(dos::Handle handle, int32_t offset, uint8_t origin,
                   uint32_t& position) override {
    if (handle != kHandle || !is_open) return dos::Status::Fail(dos::kInvalidHandle);
    int64_t base = origin == dos::kFromStart     ? 0
                   : origin == dos::kFromCurrent ? static_cast<int64_t>(pointer_)
                                                 : static_cast<int64_t>(content.size());
    const int64_t to = base + offset;
    if (to < 0) return dos::Status::Fail(dos::kInvalidFunction);
    pointer_ = static_cast<size_t>(to);
    position = static_cast<uint32_t>(to);
    return dos::Status::Ok();
  }
  dos::Status device_info(dos::Handle handle, uint16_t& info) override {
    if (handle != kHandle || !is_open) return dos::Status::Fail(dos::kInvalidHandle);
    info = 0x0002;  // a disk file on drive C:, bit 7 clear
    return dos::Status::Ok();
  }

 private:
  size_t pointer_ = 0;
};

}  // namespace tw_fuzz
