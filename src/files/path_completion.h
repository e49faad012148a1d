// Path completion: a name as a user or the program gives it, turned into the
// form the system is handed and open files are compared in: drive letter,
// colon, backslash, directories and name, a to z in capitals, each component
// cut to eight and three characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace files {

constexpr size_t kMaxPath = 128;

struct Completed {
  std::string path;
  bool wildcard = false;  // the last component holds * or ?
  uint8_t error = 0;      // 0, or 64 / 68 (or a hardware error number)
  size_t name_at = 0;     // where the last component of the path begins
};

Completed Complete(dos::Dos& dos, const std::string& name);

// Complete, with the last few completions of names that begin at a drive's
// root kept: a file is named again and again while it is moved, and such a
// name completes the same every time its drive is there. The drive is asked
// of the system on every call, as Complete asks it.
class CompletionMemo {
 public:
  // The completion, kept here until the next one.
  const Completed& Complete(dos::Dos& dos, const std::string& name);

 private:
  struct Entry {
    bool used = false;
    std::string name;
    Completed result;
  };
  std::array<Entry, 4> entries_;
  size_t next_ = 0;
  Completed last_;  // of a name that is not kept
};

// Where the last component of a completed path begins.
size_t LastComponent(const std::string& path);

}  // namespace files
