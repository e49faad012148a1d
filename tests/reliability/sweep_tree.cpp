/*
 * Lays out the temporary tree for a sweep, starts the program in it and reads back what it left.
 * Build writes the files and keeps the same bytes and times in originals and taken, so that a
 * later Snapshot can be compared with them entry by entry. It must come before Spool::Run, which
 * uses the working folder it makes. A run is Start followed by Wait, joined by the process id and
 * by a tag naming the file in the root that collects the output.
 */
#include "reliability/sweep_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/child_process.h"

namespace reliability {
namespace {

constexpr int64_t kBase = 1700000000;

}  // namespace

const char* WayName(Way way) { return way == Way::kRename ? "Rename" : "Copy"; }

Tree::Tree() {
  Map('C', "c");
  Map('D', "d");
}

// A folder that cannot be opened gives an empty map, just as an empty folder does.
Folder Tree::Snapshot(const std::string& rel, std::vector<std::string>* others) const {
  reliability::Folder folder;
  DIR* d = opendir(Path(rel).c_str());
  if (d == nullptr) return folder;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string path = Path(rel) + "/" + name;
    // lstat does not follow links, so a link to a regular file is named in others, as is an entry
    // whose lstat fails.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      if (others) others->push_back(name);
      continue;
    }
    Entry entry;
    entry.bytes = Read(rel + "/" + name);
    entry.sec = st.st_mtim.tv_sec;
    entry.nsec = st.st_mtim.tv_nsec;
    folder.emplace(name, std::move(entry));
  }
  closedir(d);
  return folder;
}

Outcome Tree::Run(const Launch& launch) const { return Wait(Start(launch, ".out"), ".out"); }

// Runs side by side need different tags, since the file is truncated here and Wait deletes it.
int Tree::Start(const Launch& launch, const std::string& tag) const {
  const std::string out_path = Path(tag);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) throw std::runtime_error("open " + out_path);
  tw_test::ChildSpec child;
  child.binary = launch.binary;
  child.args = launch.args;
  child.env = ProgramEnv(launch.extra_env);
  child.cwd = launch.cwd;
  child.stdout_fd = out;
  child.stderr_fd = out;
  child.uid = launch.uid;
  child.timeout_seconds = launch.timeout_seconds;
  const pid_t pid = tw_test::StartChild(child);
  close(out);
  return pid;
}

Outcome Tree::Wait(int pid, const std::string& tag) const {
  const std::string out_path = Path(tag);
  const tw_test::ChildEnd end = tw_test::WaitChild(pid);
  Outcome o;
  o.exit_status = end.exit_status;
  o.signal = end.signal;
  // Read only after the child has ended, when its output is complete.
  o.out = Read(tag);
  unlink(out_path.c_str());
  return o;
}

void Spool::Build(const Tree& tree) {
  tree.Clear();
  tree.MakeDir(kSource);
  tree.MakeDir(kWork);
  tree.MakeDir(dest());
  struct File {
    const char* name;
    size_t size;
    int64_t age;  // order of the listing: the oldest moves first
  };
  static constexpr File kFiles[] = {
      {"0000000A.MSG", 11767, 3},  {"0000000B.MSG", 0, 5},     {"0000000C.MSG", 1, 1},
      {"0000000D.MSG", 100000, 2}, {"0000000E.MSG", 11766, 4},
  };
  originals.clear();
  uint32_t seed = 1;
  for (const File& f : kFiles) {
    // A smaller age is an earlier time: C at one hour past kBase is the oldest, then D, A, E and
    // B. The nanoseconds differ too, up to 106172835 for B.
    Entry e{tw_test::Pattern(f.size, seed++), kBase + f.age * 3600, 100000000L + f.age * 1234567L};
    tree.Write(std::string(kSource) + "/" + f.name, e.bytes, e.sec, e.nsec);
    originals.emplace(f.name, std::move(e));
  }
  // The destination already holds a file under one of the names.
  taken.clear();
  // With 300 bytes against 100000 in the source, the two files of this name cannot be mistaken for
  // each other.
  Entry t{tw_test::Pattern(300, 99), kBase - 86400, 5};
  tree.Write(dest() + "/0000000D.MSG", t.bytes, t.sec, t.nsec);
  taken.emplace("0000000D.MSG", std::move(t));
  old_log = "01-02-2023 10:00:00 Moved C:\\IN\\00000000.MSG to " + dest_dos() + "\r\n";
  tree.Write(kLog, old_log, kBase, 0);
}

Outcome Spool::Run(const Tree& tree, const std::string& binary,
                   const std::vector<std::string>& extra_env) const {
  Launch l;
  l.binary = binary;
  l.args = args();
  l.cwd = tree.Path(kWork);
  l.extra_env = extra_env;
  return tree.Run(l);
}

// A file that cannot be opened gives no counts, a word without an equals sign is skipped, and a
// repeated name keeps its last value. Text that is not a number after the sign makes stoul throw.
std::map<std::string, uint32_t> ReadCounts(const std::string& path) {
  std::map<std::string, uint32_t> counts;
  std::ifstream f(path);
  std::string word;
  while (f >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    counts[word.substr(0, eq)] = static_cast<uint32_t>(std::stoul(word.substr(eq + 1)));
  }
  return counts;
}

std::string ProgramBinary() { return TARNWICK_BINARY; }

std::string FaultsBinary() {
#ifdef TARNWICK_FAULTS_BINARY
  return TARNWICK_FAULTS_BINARY;
#else
  return "";
#endif
}

}  // namespace reliability
