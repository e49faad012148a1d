/*
 * Gives a test a temporary folder of its own, with drive letters mapped to folders below it. The
 * constructor makes the root, Map adds drives, and the destructor removes the whole tree. Setup
 * and ProgramEnv hand out the same map, one for a machine inside the test and one as environment
 * variables for a child program; both copy it, so drives must be mapped before they are called.
 * The free functions take host paths as they are, while the members put the root in front through
 * Path.
 */
#include "support/temp_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tw_test {
namespace {

namespace fs = std::filesystem;

// Gives back the write and search permission a test took from anything
// below `folder`, so that it can be removed.
void MakeRemovable(const fs::path& folder) {
  std::error_code ec;
  ::chmod(folder.c_str(), 0755);
  for (auto it = fs::recursive_directory_iterator(
           folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The walk enters a folder only on the next increment, so the permission given here comes in
    // time. Links are left out because chmod would follow them and change a target that may lie
    // outside the folder.
    if (!it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
}

// Removes `path` with everything in it, permissions a test took from it
// given back first where they stand in the way.
void RemoveAll(const fs::path& path) {
  // Errors go into `ec` and are dropped after the second try, since the destructor calls this and
  // must not throw for a leftover file.
  std::error_code ec;
  fs::remove_all(path, ec);
  if (!ec) return;
  MakeRemovable(path);
  fs::remove_all(path, ec);
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // For an empty file this inserts nothing and sets the fail bit of `s`, but str() still gives the
  // empty string.
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still exists.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // The directory gives its entries in no set order; sorted by bytes, capitals come before small
  // letters.
  std::sort(names.begin(), names.end());
  return names;
}

void SetMTime(const std::string& path, FileTime time) {
  timespec ts[2];
  ts[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = static_cast<time_t>(time.sec);
  ts[1].tv_nsec = time.nsec;
  if (::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

FileTime MTime(const std::string& path) {
  struct stat st;
  // Follows a link, where SetMTime changes the link itself. A file that cannot be reached gives a
  // default FileTime, not an exception.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  // Takes write permission from everyone but gives it back to the owner only: 0664 becomes 0444
  // and then 0644.
  const mode_t mode = read_only ? (st.st_mode & ~mode_t{0222}) : (st.st_mode | S_IWUSR);
  if (::chmod(path.c_str(), mode & 07777) != 0) throw std::runtime_error("cannot chmod " + path);
}

TempDrives::TempDrives() {
  const char* tmp = std::getenv("TMPDIR");
  // Eight characters: the folder's DOS form is its name in capitals, with
  // every random character kept, so that a run whose current directory lies
  // in it (below C:, the host root) finds this folder and no other.
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/twXXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so `tmpl` holds the real path
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Links resolved, so that the machine's prefix test sees the same text.
  root_ = fs::canonical(tmpl).string();
}

TempDrives::~TempDrives() { RemoveAll(root_); }

std::string TempDrives::Path(const std::string& rel) const {
  return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string TempDrives::MakeDir(const std::string& rel) const {
  const std::string path = Path(rel);
  fs::create_directories(path);
  return path;
}

// The root stays and so does the drive map, but mapped folders below the root are gone until
// MakeDir or Map makes them again.
void TempDrives::Clear() const {
  for (const auto& e : fs::directory_iterator(root_)) RemoveAll(e.path());
}

std::string TempDrives::Map(char letter, const std::string& rel) {
  const std::string path = MakeDir(rel);
  // Mapping a letter again replaces its folder; the earlier one stays on the disk.
  drives_[letter] = path;
  return path;
}

MachineSetup TempDrives::Setup(const std::string& cwd) const {
  MachineSetup setup;
  setup.drives = drives_;
  // Without a `cwd` the lowest mapped letter is taken, as the map is sorted: C before D. A given
  // `cwd` is a full host path and is not put below the root.
  setup.working_directory = cwd.empty() && !drives_.empty() ? drives_.begin()->second : cwd;
  return setup;
}

std::unique_ptr<dos::Dos> TempDrives::Machine(const std::string& cwd) const {
  return MakeMachine(Setup(cwd));
}

std::vector<std::string> TempDrives::ProgramEnv(const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=dumb"};
  for (const auto& [letter, folder] : drives_) {
    env.push_back(std::string("TARNWICK_DRIVE_") + letter + "=" + folder);
  }
  // Appended as they are: an extra entry does not replace an earlier one of the same name.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

void TempDrives::Write(const std::string& rel, const std::string& bytes) const {
  WriteFile(Path(rel), bytes);
}

void TempDrives::Write(const std::string& rel, const std::string& bytes, int64_t sec,
                       long nsec) const {
  WriteFile(Path(rel), bytes);
  SetMTime(Path(rel), {sec, nsec});
}

std::string TempDrives::Read(const std::string& rel) const { return ReadFile(Path(rel)); }

bool TempDrives::Exists(const std::string& rel) const { return tw_test::Exists(Path(rel)); }

std::vector<std::string> TempDrives::List(const std::string& rel) const {
  return tw_test::List(Path(rel));
}

FileTime TempDrives::MTime(const std::string& rel) const { return tw_test::MTime(Path(rel)); }

// The same seed gives the same bytes, and a shorter pattern is the beginning of a longer one. The
// arithmetic wraps at 32 bits by design.
std::string Pattern(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

}  // namespace tw_test
