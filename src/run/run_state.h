// The run state: everything the run driver holds for the whole run, under
// the names the program's steps use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/comline.h"

namespace run {

struct RunState {
  Slots A;                     // argument slots 1 to 15, filled by COMLINE
  int16_t N = 0;               // number of arguments found; not read afterwards
  std::string PROCESSFROMDIR;  // source directory, slot 1
  std::string PROCESSTODIR;    // destination directory, slot 2
  std::string FILENAME;        // name prefix, slot 3
  std::string LOGER;           // logging switch, slot 4
  std::string A1;              // the current line of the list file
  std::string S;               // full source path of the current file
  std::string D;               // full destination path, possibly replaced by FINDOUT
  int16_t TEMP = 0;            // collision count of FINDOUT
  // The names FINDOUT found taken for the current file, where an earlier
  // run may have delivered it already.
  std::vector<std::string> taken;
};

// The most arguments COMLINE stores.
constexpr int16_t kMaxArgs = 10;

// The list file in the current directory and its file numbers.
constexpr const char* kListName = "BROSKETT.DAT";
constexpr int32_t kListNumber = 2;
constexpr int32_t kCleanupNumber = 1;

// Directory text, one backslash, name: nothing trimmed or normalised.
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path.append(dir).append(1, '\\').append(name);
  return path;
}

// The first two characters of each directory text (fewer if shorter), a to z
// in capitals, compared as texts.
bool SameDrive(const std::string& from, const std::string& to);

}  // namespace run
