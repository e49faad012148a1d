// The sweeps' spool: a temporary tree with drives C: and D:, a source folder
// of mail files of the sizes that matter to the block copy (0, 1, one block,
// one block and a byte, several blocks), one destination name already taken,
// logging on, and the run's working folder (list file and log) apart from
// both. Runs the program on it directly (fork and exec, output to a file).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/temp_drives.h"

namespace reliability {

enum class Way { kRename, kCopy };  // C:\IN to C:\OUT, or C:\IN to D:\OUT
const char* WayName(Way way);

// One regular file as the sweeps compare it: bytes and exact modification
// time.
struct Entry {
  std::string bytes;
  int64_t sec = 0;
  long nsec = 0;
  bool operator==(const Entry&) const = default;
};
using Folder = std::map<std::string, Entry>;  // host name -> file

struct Outcome {
  int exit_status = -1;  // -1 when a signal ended the process
  int signal = 0;
  std::string out;  // standard output and standard error together
};

struct Launch {
  std::string binary;
  std::vector<std::string> args;
  std::string cwd;                     // host folder
  std::vector<std::string> extra_env;  // NAME=value added to the drive map
  int uid = -1;                        // run as this user (root only); -1: as we are
  unsigned timeout_seconds = 60;
};

// The temporary tree of the sweeps, drives C: and D: in its folders c and d,
// and the program run on it.
class Tree : public tw_test::TempDrives {
 public:
  Tree();

  // The regular files of a folder; anything else in it is named in `others`.
  reliability::Folder Snapshot(const std::string& rel,
                               std::vector<std::string>* others = nullptr) const;

  Outcome Run(const Launch& launch) const;
  // The same in two halves, for runs side by side: the output goes to a
  // file named by `tag` in the root.
  int Start(const Launch& launch, const std::string& tag) const;
  Outcome Wait(int pid, const std::string& tag) const;
};

// The spool of the sweeps, laid out in a Tree.
struct Spool {
  static constexpr const char* kSource = "c/in";
  static constexpr const char* kWork = "c/work";  // current directory of the run
  static constexpr const char* kLog = "c/work/TARNWICK.LOG";
  static constexpr const char* kList = "c/work/BROSKETT.DAT";

  explicit Spool(Way way) : way(way) {}
  Way way;
  Folder originals;  // what the source holds before the first run
  Folder taken;      // what the destination holds before the first run
  std::string old_log;

  std::string dest() const { return way == Way::kRename ? "c/out" : "d/out"; }
  std::string dest_dos() const { return way == Way::kRename ? "C:\\OUT" : "D:\\OUT"; }
  std::vector<std::string> args() const { return {"C:\\IN", dest_dos(), "*", "YES"}; }

  // Lays the spool out afresh in the tree.
  void Build(const Tree& tree);
  Outcome Run(const Tree& tree, const std::string& binary,
              const std::vector<std::string>& extra_env = {}) const;
};

// Call counts the fault build writes at its end ("any=300 write=29 ...").
std::map<std::string, uint32_t> ReadCounts(const std::string& path);

// Paths of the two builds of the program.
std::string ProgramBinary();
std::string FaultsBinary();  // empty when this build has none

}  // namespace reliability
