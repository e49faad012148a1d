// Temporary host folders with drive letters mapped to them, and a host
// machine built on that map with a chosen working directory (the process's
// own working directory is never changed).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/host/host_dos.h"

namespace tw_test {

class TempDrives {
 public:
  TempDrives();   // a fresh, empty root folder under $TMPDIR (or /tmp)
  ~TempDrives();  // removes it with everything in it
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  const std::string& root() const { return root_; }
  // root/sub, made with its parents; sub may be "" for the root itself.
  std::string MakeDir(const std::string& sub);
  // Makes root/sub and maps the drive letter to it. Returns the folder.
  std::string Map(char letter, const std::string& sub);
  // Maps a letter to any host folder (made or not).
  void MapTo(char letter, const std::string& folder) { drives_[letter] = folder; }
  const std::string& Folder(char letter) const { return drives_.at(letter); }

  // The machine's settings and the machine itself, working in `cwd`
  // (a host folder; empty: the folder of the lowest mapped letter).
  dos::host::HostConfig Config(const std::string& cwd = "") const;
  std::unique_ptr<dos::host::HostDos> MakeDos(const std::string& cwd = "") const;

  // Host file helpers on full host paths.
  static void WriteFile(const std::string& path, const std::string& content);
  static std::string ReadFile(const std::string& path);
  static bool Exists(const std::string& path);
  // The names in a host folder, in byte order ("." and ".." left out).
  static std::vector<std::string> List(const std::string& folder);
  // Sets the modification time (seconds and nanoseconds since 1970).
  static void SetMtime(const std::string& path, int64_t sec, long nsec);
  static void SetReadOnly(const std::string& path, bool read_only);

 private:
  std::string root_;
  std::map<char, std::string> drives_;
};

}  // namespace tw_test
