// A temporary tree for one run of the program: host folders for drives C:
// and D: (more on request), files with given content and exact modification
// times, and the program's environment mapping the drives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "e2e/process.h"

namespace e2e {

class Spool {
 public:
  Spool();
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Host path of a place below the tree's root ("c/in").
  std::string Path(const std::string& rel) const;
  void Dir(const std::string& rel) const;
  // Writes a file; a modification time of 0 seconds leaves the clock's.
  void Write(const std::string& rel, const std::string& content, int64_t sec = 0,
             long nsec = 0) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  // Names in a folder, sorted.
  std::vector<std::string> List(const std::string& rel) const;
  timespec MTime(const std::string& rel) const;

  // Maps a drive letter to a folder below the root (C: and D: are mapped
  // to c and d at start).
  void Map(char letter, const std::string& rel);
  std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const;

  // Runs the program with the working directory `cwd` below the root.
  Result Run(const std::vector<std::string>& args, const std::string& cwd = "c",
             const std::vector<std::string>& extra_env = {}, long fsize_limit = -1) const;

 private:
  std::string root_;
  std::map<char, std::string> drives_;
};

// Bytes of a given length, different for every seed.
std::string Content(size_t size, uint32_t seed = 1);

// Lines of the captured output, split at CR LF (a bare LF too).
std::vector<std::string> Lines(const std::string& out);

// The status lines among them: "Moveing ...", "Atempting to move ...",
// "Moving ...".
std::vector<std::string> StatusLines(const std::string& out);

// Byte-for-byte equality that reports sizes and the first difference, not
// the bytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// Whether a line of the output is exactly `text`.
bool HasLine(const std::string& out, const std::string& text);

}  // namespace e2e
