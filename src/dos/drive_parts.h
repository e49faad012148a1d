// The owned parts of a DOS machine's state that every host keeps alike: the
// table of open handles, the standard handles and the devices behind them,
// and the searches of find first / find next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dos/char_device.h"
#include "dos/dos.h"
#include "dos/new_files.h"

namespace dos {

// What every open handle on a disk file holds, whatever the host: the file
// the machine made (for a handle on one), the access it was opened with,
// its drive, its own file pointer, and the path it was opened by (for the
// record of a failure). A host derives its handle from it. A handle on a
// file the machine made works on that file's body, which all its handles
// share; any other handle has a host handle of its own.
struct DriveFile {
  NewFile* made = nullptr;
  uint8_t access = kReadWrite;
  char drive = 'C';
  uint64_t position = 0;
  std::string dos_path;

  // A made file that has no body yet: it has no byte, and its time is the
  // machine's own record.
  bool bodiless() const { return made && !made->has_body(); }
  const std::string& path() const { return made ? made->path : dos_path; }
};

// The machine's disk cache, as a DOS disk cache keeps one, so that the
// program's small reads and writes reach the host in few large ones: the
// bytes read ahead for up to two reading handles, and the bytes written
// through handles on one made file not yet published, gathered for one host
// write. Only whole reads and writes are cached: a window holds what one host
// read gave (as many of the reads' own size as fit), and the gathered writes
// follow one another without a gap. The buffers are made at their first use
// and kept for the machine's life: 3 MiB at most.
struct DiskCache {
  static constexpr size_t kBlock = size_t{1} << 20;

  // Bytes of a file as the host gave them to a read through `handle`.
  struct Ahead {
    Handle handle = 0;  // 0: free
    uint64_t start = 0;
    size_t length = 0;
    uint64_t used = 0;  // when it last served, to choose the one to fill anew
    std::unique_ptr<char[]> bytes;

    bool Holds(uint64_t at) const { return at >= start && at - start < length; }
  };
  // Bytes written to the made file `file` (through any handle on it, `via`
  // the last), from `start` on, not yet on the host.
  struct Behind {
    NewFile* file = nullptr;  // null: nothing gathered
    Handle via = 0;
    uint64_t start = 0;
    size_t length = 0;
    std::unique_ptr<char[]> bytes;

    uint64_t end() const { return start + length; }
  };

  // The window that serves reads through `handle`, or the one to fill for
  // it (the one used least lately).
  Ahead& AheadFor(Handle handle) {
    Ahead* pick = &ahead[0];
    for (Ahead& a : ahead) {
      if (a.handle == handle) return a;
      if (a.used < pick->used) pick = &a;
    }
    return *pick;
  }
  // What was read ahead through the handle goes.
  void DropAhead(Handle handle) {
    for (Ahead& a : ahead) {
      if (a.handle == handle) a.handle = 0;
    }
  }

  void DropAllAhead() {
    for (Ahead& a : ahead) a.handle = 0;
  }

  Ahead ahead[2];
  Behind behind;
  uint64_t reads = 0;  // reads served, the clock of `used`
};

// The handles open on disk files, from 5 up: a new one is the lowest free.
template <class File>
class HandleTable {
 public:
  File* Find(Handle handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
  }
  Handle Add(File&& file) {
    Handle next = kFirst;
    for (const auto& [handle, open] : open_) {
      if (handle != next) break;
      ++next;
    }
    if (spare_) {
      spare_.key() = next;
      spare_.mapped() = std::move(file);
      open_.insert(std::move(spare_));
    } else {
      open_.emplace(next, std::move(file));
    }
    return next;
  }
  // The entry of the handle closed last stays for the next one opened.
  void Erase(Handle handle) {
    auto it = open_.find(handle);
    if (it != open_.end()) spare_ = open_.extract(it);
  }
  void Clear() { open_.clear(); }
  auto begin() { return open_.begin(); }
  auto end() { return open_.end(); }
  auto begin() const { return open_.begin(); }
  auto end() const { return open_.end(); }

  static constexpr Handle kFirst = 5;

 private:
  std::map<Handle, File> open_;
  typename std::map<Handle, File>::node_type spare_;
};

// Handles 0 to 4 as a DOS program starts with them (3, the auxiliary
// device, is never open here), and the devices the machine puts behind
// them: the console behind 0 and 1 where there is a display, the plain text
// of standard output where there is none, the printer behind 4.
class StdHandles {
 public:
  bool Open(Handle handle) const { return handle <= kStdPrn && handle != 3 && !closed_[handle]; }
  // False when it was not open.
  bool Close(Handle handle) {
    if (!Open(handle)) return false;
    closed_[handle] = true;
    return true;
  }
  // The device that writes handle 1 or 4 (null: the host's own handle, or
  // none for 4).
  CharDevice* Writer(Handle handle) const {
    if (handle == kStdOut) return console ? console : plain_output;
    return handle == kStdPrn ? printer : nullptr;
  }

  CharDevice* console = nullptr;
  CharDevice* printer = nullptr;
  CharDevice* plain_output = nullptr;

 private:
  bool closed_[5] = {};
};

// Where each find first / find next stands, by the id in the caller's
// transfer area; the oldest is forgotten beyond 64.
template <class Folder>
class Searches {
 public:
  struct Search {
    Folder folder{};
    std::string path;  // the path the search was asked for, for the record of a failure
    std::string pattern;
    std::string last;  // DOS form of the last entry returned
    uint8_t attribute = 0;
  };

  Search* Find(uint64_t id) {
    auto it = open_.find(id);
    return it == open_.end() ? nullptr : &it->second;
  }
  // A search to fill in place: the one ended last, its texts' room kept, or
  // a new one. It counts once Add takes it; until then it is no search.
  Search& Spare() {
    if (!spare_) {
      // A node made as the map makes one, by a search put in and taken out.
      spare_ = open_.extract(open_.emplace(0, Search{}).first);
    }
    return spare_.mapped();
  }
  // Takes the search filled in Spare.
  uint64_t Add() {
    if (open_.size() >= kMost) open_.erase(open_.begin());
    const uint64_t id = next_++;
    spare_.key() = id;
    open_.insert(std::move(spare_));
    return id;
  }
  // The entry of the search ended last stays for the next one.
  void Erase(uint64_t id) {
    auto it = open_.find(id);
    if (it != open_.end()) spare_ = open_.extract(it);
  }

 private:
  static constexpr size_t kMost = 64;
  std::map<uint64_t, Search> open_;
  typename std::map<uint64_t, Search>::node_type spare_;
  uint64_t next_ = 1;
};

}  // namespace dos
