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

TempDrives::TempDrives() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnwick-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  // Links resolved, so that the machine's prefix test sees the same text.
  root_ = std::filesystem::canonical(buf.data()).string();
}

TempDrives::~TempDrives() {
  std::error_code ec;
  // Read-only entries do not hold up the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink()) ::chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(root_, ec);
}

std::string TempDrives::MakeDir(const std::string& sub) {
  std::string path = sub.empty() ? root_ : root_ + "/" + sub;
  std::filesystem::create_directories(path);
  return path;
}

std::string TempDrives::Map(char letter, const std::string& sub) {
  std::string path = MakeDir(sub);
  drives_[letter] = path;
  return path;
}

dos::host::HostConfig TempDrives::Config(const std::string& cwd) const {
  dos::host::HostConfig c;
  c.drives = drives_;
  c.working_directory = cwd.empty() && !drives_.empty() ? drives_.begin()->second : cwd;
  return c;
}

std::unique_ptr<dos::host::HostDos> TempDrives::MakeDos(const std::string& cwd) const {
  return std::make_unique<dos::host::HostDos>(Config(cwd));
}

void TempDrives::WriteFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f << content;
}

std::string TempDrives::ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDrives::Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> TempDrives::List(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempDrives::SetMtime(const std::string& path, int64_t sec, long nsec) {
  timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = static_cast<time_t>(sec);
  ts[1].tv_nsec = nsec;
  if (::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set time of " + path);
}

void TempDrives::SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  mode_t mode = read_only ? (st.st_mode & ~mode_t{0222}) : (st.st_mode | S_IWUSR);
  ::chmod(path.c_str(), mode & 07777);
}

}  // namespace tw_test
