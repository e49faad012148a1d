// The tests' temporary tree on Windows: the same members as on POSIX, made
// with Win32 calls and std::filesystem. Times keep 100 ns steps, as the
// file systems of Windows do.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/temp_drives.h"
#include "support/utf16.h"

namespace tw_test {
namespace {

namespace fs = std::filesystem;

// Windows file times count 100 ns steps from 1601; this is their count at the start of 1970.
// SetMTime adds it and MTime subtracts it, so both must use the same value.
constexpr int64_t kTicksTo1970 = 116444736000000000;

// Goes through UTF-16 because a path built from a narrow string would be read in the process's
// code page, not as UTF-8.
fs::path HostPath(const std::string& path) { return fs::path(Utf16(path)); }

// Takes the read-only attribute off everything below `path`, so that it
// can be removed.
void RemoveAll(const fs::path& path) {
  std::error_code ec;
  // The error_code forms do not throw, which matters because the destructor of TempDrives ends up
  // here.
  fs::remove_all(path, ec);
  if (!ec) return;
  // Reached only when the plain removal failed, usually on a read-only entry. The walk visits what
  // is below the path, not the path itself, and ends at the first error.
  for (auto it = fs::recursive_directory_iterator(path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // The second result is dropped: whatever still cannot be removed, such as a file held open
  // without delete sharing, stays behind silently.
  fs::remove_all(path, ec);
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes exact; text mode would write each \n as \r\n.
  std::ofstream f(HostPath(path), std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(HostPath(path), std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // For an empty file this sets the fail bit of the string stream, not of the file, and the result
  // is still the empty string.
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  // Asks about the name itself and does not follow a link, so a link whose target is gone still
  // counts.
  return GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(HostPath(folder))) {
    names.push_back(Utf8(e.path().filename().wstring()));
  }
  // The directory iterator promises no order, so the UTF-8 names are sorted to let tests compare
  // whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void SetMTime(const std::string& path, FileTime time) {
  // Backup semantics lets the call open folders as well as files. Asking only for attribute access
  // and sharing everything lets it work beside other open handles.
  HANDLE h = CreateFileW(Utf16(path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot set the time of " + path);
  // Nanoseconds below a full step are cut off: 1 s and 250 ns become 10,000,002 ticks after 1970.
  const uint64_t ticks =
      static_cast<uint64_t>(time.sec * 10'000'000 + time.nsec / 100 + kTicksTo1970);
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  // The null pointers leave the creation and last access times as they are.
  const BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
  // Closed before the result is looked at, so that the throw below does not leak the handle.
  CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot set the time of " + path);
}

FileTime MTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A file that cannot be queried gives the zero time, not an exception.
  if (!GetFileAttributesExW(Utf16(path).c_str(), GetFileExInfoStandard, &data)) return {};
  const int64_t ticks = static_cast<int64_t>((uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                             data.ftLastWriteTime.dwLowDateTime) -
                        kTicksTo1970;
  // The reverse of SetMTime: 10,000,002 ticks give 1 s and 200 ns.
  return {ticks / 10'000'000, static_cast<long>(ticks % 10'000'000) * 100};
}

void SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring wide = Utf16(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("cannot stat " + path);
  // Only the read-only bit changes; the other attributes are carried over.
  const DWORD next = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                               : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (!SetFileAttributesW(wide.c_str(), next)) throw std::runtime_error("cannot chmod " + path);
}

TempDrives::TempDrives() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // On success n is the length without the terminator; a larger value is the size the buffer would
  // have needed.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  // Eight characters, as on POSIX: the folder's DOS form keeps every one.
  static std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tw";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % 36];
    const std::wstring path = std::wstring(temp, n) + Utf16(name);
    // Creating the folder is also the test for a free name: it fails when the name exists, so
    // success means the folder is new, and a failure draws another name.
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      root_ = Utf8(fs::canonical(fs::path(path)).wstring());
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDrives::~TempDrives() { RemoveAll(HostPath(root_)); }

std::string TempDrives::Path(const std::string& rel) const {
  if (rel.empty()) return root_;
  // "c/in" becomes root\c\in; the replacement covers the whole path.
  std::string path = root_ + "\\" + rel;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string TempDrives::MakeDir(const std::string& rel) const {
  const std::string path = Path(rel);
  fs::create_directories(HostPath(path));
  return path;
}

void TempDrives::Clear() const {
  // Mapped folders below the root go too while their letters stay mapped, so they must be made
  // again before Write can use them.
  for (const auto& e : fs::directory_iterator(HostPath(root_))) RemoveAll(e.path());
}

std::string TempDrives::Map(char letter, const std::string& rel) {
  const std::string path = MakeDir(rel);
  drives_[letter] = path;
  return path;
}

MachineSetup TempDrives::Setup(const std::string& cwd) const {
  MachineSetup setup;
  setup.drives = drives_;
  // The map is ordered by letter, so its first entry is the lowest one. With no drives and no cwd
  // the working directory stays empty.
  setup.working_directory = cwd.empty() && !drives_.empty() ? drives_.begin()->second : cwd;
  return setup;
}

std::unique_ptr<dos::Dos> TempDrives::Machine(const std::string& cwd) const {
  return MakeMachine(Setup(cwd));
}

std::vector<std::string> TempDrives::ProgramEnv(const std::vector<std::string>& extra) const {
  std::vector<std::string> env;
  // What a Windows process needs of its environment to start at all.
  for (const char* name : {"SystemRoot", "windir", "PATH"}) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(Utf16(name).c_str(), value, 4096);
    // Zero means unset or empty, and 4096 or more means the value did not fit; such a variable is
    // left out.
    if (n > 0 && n < 4096) env.push_back(std::string(name) + "=" + Utf8(std::wstring(value, n)));
  }
  env.push_back("TERM=dumb");
  for (const auto& [letter, folder] : drives_) {
    env.push_back(std::string("TARNWICK_DRIVE_") + letter + "=" + folder);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

void TempDrives::Write(const std::string& rel, const std::string& bytes) const {
  WriteFile(Path(rel), bytes);
}

void TempDrives::Write(const std::string& rel, const std::string& bytes, int64_t sec,
                       long nsec) const {
  WriteFile(Path(rel), bytes);
  // The time is set after the content, because writing the file would stamp it anew.
  SetMTime(Path(rel), {sec, nsec});
}

std::string TempDrives::Read(const std::string& rel) const { return ReadFile(Path(rel)); }

// Qualified because the member's name hides the free function; unqualified, the call would find
// only the member.
bool TempDrives::Exists(const std::string& rel) const { return tw_test::Exists(Path(rel)); }

std::vector<std::string> TempDrives::List(const std::string& rel) const {
  return tw_test::List(Path(rel));
}

FileTime TempDrives::MTime(const std::string& rel) const { return tw_test::MTime(Path(rel)); }

std::string Pattern(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  // Unsigned arithmetic wraps, and the odd multiplier gives each seed its own starting state. The
  // same seed repeats the same bytes, a shorter pattern being the start of a longer one, so tests
  // rebuild the expected content instead of storing it.
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

}  // namespace tw_test
