// Small in-memory machines for the fuzz targets, on the null machine whose
// every service refuses (or gives a fixed default): drives C: and D:, and
// one file held in memory. No host I/O, so one run of a target is fast and
// repeatable.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/testing/null_dos.h"

namespace tw_fuzz {

// Every call refuses with "invalid function"; drives do not exist; standard
// handles are not devices. A target overrides what its code uses.
class RefusingDos : public dos::NullDos {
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
