// The tests' one temporary tree: a fresh host folder removed with everything
// in it, drive letters mapped to folders below it, the machine of the build
// on that map (see machine_factory.h) or the environment that gives the
// built program the same map, and the host file helpers the tests read and
// write the tree with. Paths given to the members are below the root ("c/in");
// the free functions take whole host paths.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/machine_factory.h"

namespace tw_test {

// A file's modification time, to the nanosecond.
struct FileTime {
  int64_t sec = 0;
  long nsec = 0;
  bool operator==(const FileTime&) const = default;
};

// Host files by their whole host paths.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Whether anything is there under the name (a dangling link too).
bool Exists(const std::string& path);
// The names in a host folder, in byte order ("." and ".." left out).
std::vector<std::string> List(const std::string& folder);
void SetMTime(const std::string& path, FileTime time);
FileTime MTime(const std::string& path);
void SetReadOnly(const std::string& path, bool read_only);

class TempDrives {
 public:
  TempDrives();   // a fresh, empty root folder under $TMPDIR (or /tmp)
  ~TempDrives();  // removes it with everything in it, read-only or unreadable parts too
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // The root, with links resolved as the machine resolves its folders.
  const std::string& root() const { return root_; }
  // The host path of `rel` below the root; "" is the root itself.
  std::string Path(const std::string& rel) const;
  // Makes root/rel with its parents and gives its host path.
  std::string MakeDir(const std::string& rel) const;
  // Empties the root; the drive map stays.
  void Clear() const;

  // Makes root/rel and maps the letter to it; gives the folder.
  std::string Map(char letter, const std::string& rel);
  // Maps a letter to any host folder, made or not.
  void MapTo(char letter, const std::string& folder) { drives_[letter] = folder; }
  const std::string& Folder(char letter) const { return drives_.at(letter); }

  // The machine on these drives working in `cwd`, a host folder (empty:
  // the folder of the lowest mapped letter).
  MachineSetup Setup(const std::string& cwd = "") const;
  std::unique_ptr<dos::Dos> Machine(const std::string& cwd = "") const;
  // The environment of a run of the built program on these drives: a plain
  // PATH, TERM=dumb, TARNWICK_DRIVE_<letter> for each mapped letter, then
  // `extra` (NAME=value).
  std::vector<std::string> ProgramEnv(const std::vector<std::string>& extra = {}) const;

  // Files below the root.
  void Write(const std::string& rel, const std::string& bytes) const;
  void Write(const std::string& rel, const std::string& bytes, int64_t sec, long nsec = 0) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  std::vector<std::string> List(const std::string& rel) const;
  FileTime MTime(const std::string& rel) const;

 private:
  std::string root_;
  std::map<char, std::string> drives_;
};

// Bytes of a given length, different for every seed.
std::string Pattern(size_t size, uint32_t seed = 1);

}  // namespace tw_test
