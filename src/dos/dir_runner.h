// The built-in command interpreter's one command run on a machine: the
// redirection made first (its file is there, empty, while the folder is
// read), the folder completed and listed, the names written oldest first.
// What differs from host to host, where a folder is and which of its files
// count, is the machine's part (DirFolders); the rest is written once here.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace dos {

// A DOS file name (8.3: at most 12 bytes) held in place, without an
// allocation of its own: a listing of a folder of 100,000 files holds
// 100,000 of them at once. The names a listing shows are DOS forms.
class ListedName {
 public:
  static constexpr size_t kMaxBytes = 12;
  ListedName() = default;
  ListedName(std::string_view name)
      : size_(static_cast<uint8_t>(std::min(name.size(), kMaxBytes))) {
    name.copy(bytes_, size_);
  }
  ListedName(const std::string& name) : ListedName(std::string_view(name)) {}
  ListedName(const char* name) : ListedName(std::string_view(name)) {}
  std::string_view view() const { return {bytes_, size_}; }
  friend bool operator==(const ListedName& a, const ListedName& b) { return a.view() == b.view(); }
  friend auto operator<=>(const ListedName& a, const ListedName& b) {
    return a.view() <=> b.view();
  }

 private:
  char bytes_[kMaxBytes] = {};
  uint8_t size_ = 0;
};

// One file a listing shows: its DOS name and the time of its last change,
// in whatever unit the machine counts (only the order matters).
struct ListedFile {
  int64_t time = 0;
  ListedName name;
};

class DirFolders {
 public:
  virtual ~DirFolders() = default;
  // The current drive letter, and that drive's current directory (no drive,
  // no leading backslash); false when it is not known.
  virtual char current_drive() = 0;
  virtual bool current_directory(std::string& dir) = 0;
  // Whether a completed directory path ("D:\A") names a folder.
  virtual bool is_folder(const std::string& directory) = 0;
  // The files of the folder whose DOS names match the pattern: regular files
  // that no other process is writing, and the machine's own new files as if
  // they stood there. False, with the reason recorded, when the folder
  // cannot be read.
  virtual bool list(const std::string& directory, const std::string& pattern,
                    std::vector<ListedFile>& files) = 0;
  // Keeps the record of why the listing failed, for the rest of the run.
  virtual void keep_listing_failure(const Cause& cause) = 0;
  // Records why the folder the listing was given is not there.
  virtual void folder_missing(const std::string& directory) = 0;
};

// Runs the command tail ("/C DIR /B/O:D C:\IN\0* > LIST") on the machine.
// Its failures are the command's output, as the interpreter writes them;
// the call itself answers Ok.
Status RunDirCommand(Dos& dos, DirFolders& folders, std::string_view tail);

}  // namespace dos
