/*
 * Stands wrappers in front of the machine's table of host calls, so that chosen system calls fail
 * with a chosen errno or kill the process. InstallHostFaults saves the real table, reads the
 * wanted faults from the environment and puts the wrappers in. Each wrapper asks Fails, which
 * counts the call under its kind and looks for a matching fault; without one the call goes on to
 * the saved table. Counts, faults and saved table share one static state, which
 * WriteHostFaultCounts reports from and RemoveHostFaults resets.
 */
#include "support/host_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dos/host/host_calls.h"

namespace tw_test {
namespace {

// The values index kNames and the arrays in State, so a new kind goes before kKinds and its name
// at the same place in kNames.
enum Kind {
  kOpen,
  kTmpfile,
  kRead,
  kWrite,
  kFlush,
  kTruncate,
  kStat,
  kLink,
  kRename,
  kUnlink,
  kDate,
  kLease,
  kLock,
  kKinds
};

const char* const kNames[kKinds] = {"open",     "tmpfile", "read", "write",  "flush",
                                    "truncate", "stat",    "link", "rename", "unlink",
                                    "date",     "lease",   "lock"};

const std::map<std::string, int> kErrnos = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC},         {"EDQUOT", EDQUOT},
    {"EMFILE", EMFILE}, {"ENFILE", ENFILE},         {"EACCES", EACCES},
    {"EPERM", EPERM},   {"EINVAL", EINVAL},         {"ENOENT", ENOENT},
    {"EEXIST", EEXIST}, {"EROFS", EROFS},           {"ENOTDIR", ENOTDIR},
    {"EXDEV", EXDEV},   {"EBUSY", EBUSY},           {"EAGAIN", EAGAIN},
    {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ESTALE", ESTALE},
    {"EFBIG", EFBIG}};

// Not an errno: the process is killed before the call.
constexpr int kKill = -1;

struct Fault {
  uint32_t nth = 0;  // 0: every call
  int err = 0;
};

// `fired` counts only faults with a call number; those that hit every call leave it alone.
struct State {
  dos::host::HostCalls real{};
  uint32_t counts[kKinds] = {};
  std::vector<Fault> faults[kKinds];
  uint32_t fired = 0;
};

State& S() {
  static State state;
  return state;
}

// Counts the call; true (errno set) when it is to fail.
bool Fails(Kind kind) {
  State& s = S();
  // Failed calls count too: with "write#3=ENOSPC" the third write fails and a retry is write 4,
  // which goes through.
  const uint32_t n = ++s.counts[kind];
  for (const Fault& f : s.faults[kind]) {
    if (f.nth == 0 || f.nth == n) {
      if (f.nth != 0) ++s.fired;
      // A kill before the call, as a power cut between two system calls.
      if (f.err == kKill) ::kill(::getpid(), SIGKILL);
      errno = f.err;
      return true;
    }
  }
  return false;
}

int OpenAt(int d, const char* n, int flags, mode_t m) {
  // On Linux O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; testing for
  // any shared bit would count a plain folder open as tmpfile.
  if (Fails((flags & O_TMPFILE) == O_TMPFILE ? kTmpfile : kOpen)) return -1;
  return S().real.openat(d, n, flags, m);
}
ssize_t Pread(int fd, void* b, size_t c, off_t at) {
  return Fails(kRead) ? -1 : S().real.pread(fd, b, c, at);
}
ssize_t Preadv(int fd, const iovec* v, int n, off_t at) {
  return Fails(kRead) ? -1 : S().real.preadv(fd, v, n, at);
}
ssize_t Pwrite(int fd, const void* b, size_t c, off_t at) {
  return Fails(kWrite) ? -1 : S().real.pwrite(fd, b, c, at);
}
int Fsync(int fd) { return Fails(kFlush) ? -1 : S().real.fsync(fd); }
int Ftruncate(int fd, off_t l) { return Fails(kTruncate) ? -1 : S().real.ftruncate(fd, l); }
int Fstat(int fd, struct stat* st) { return Fails(kStat) ? -1 : S().real.fstat(fd, st); }
int Fstatat(int d, const char* n, struct stat* st, int f) {
  return Fails(kStat) ? -1 : S().real.fstatat(d, n, st, f);
}
int Linkat(int a, const char* b, int c, const char* d, int f) {
  return Fails(kLink) ? -1 : S().real.linkat(a, b, c, d, f);
}
int Renameat2(int a, const char* b, int c, const char* d, unsigned f) {
  return Fails(kRename) ? -1 : S().real.renameat2(a, b, c, d, f);
}
int Unlinkat(int d, const char* n, int f) {
  return Fails(kUnlink) ? -1 : S().real.unlinkat(d, n, f);
}
int Futimens(int fd, const timespec t[2]) { return Fails(kDate) ? -1 : S().real.futimens(fd, t); }
int SetLease(int fd, int type) {
  // Letting a lease go never fails: only taking one is swept.
  if (type != F_UNLCK && Fails(kLease)) return -1;
  return S().real.setlease(fd, type);
}
int Flock(int fd, int op) { return Fails(kLock) ? -1 : S().real.flock(fd, op); }

// Splits each item at '=' and then at '#': "write#3=ENOSPC" gives kind "write", nth 3 and the
// errno ENOSPC, stored under index 3, kWrite. Empty items are skipped, so a trailing comma does no
// harm.
bool Parse(const std::string& text, std::string& error) {
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      error = "no '=' in " + item;
      return false;
    }
    std::string kind = item.substr(0, eq);
    Fault fault;
    const size_t hash = kind.find('#');
    if (hash != std::string::npos) {
      fault.nth = static_cast<uint32_t>(std::strtoul(kind.c_str() + hash + 1, nullptr, 10));
      kind.resize(hash);
      // strtoul also gives 0 when no digits follow the '#', so "write#=EIO" is refused here
      // instead of failing every write.
      if (fault.nth == 0) {
        error = "calls count from 1 in " + item;
        return false;
      }
    }
    const std::string what = item.substr(eq + 1);
    const auto e = kErrnos.find(what);
    if (what == "kill") {
      fault.err = kKill;
    } else if (e == kErrnos.end()) {
      error = "unknown errno in " + item;
      return false;
    } else {
      fault.err = e->second;
    }
    int k = 0;
    while (k < kKinds && kind != kNames[k]) ++k;
    if (k == kKinds) {
      error = "unknown host call " + kind;
      return false;
    }
    S().faults[k].push_back(fault);
  }
  return true;
}

}  // namespace

bool InstallHostFaults(std::string& error) {
  State& s = S();
  dos::host::HostCalls& calls = dos::host::Calls();
  // On a second install the table already holds the wrappers; saving them as the real calls would
  // make each wrapper call itself without end.
  if (calls.openat != OpenAt) s.real = calls;
  const char* text = std::getenv("TARNWICK_HOST_FAULTS");
  if (text && !Parse(text, error)) return false;
  // The wrappers are matched to the table's fields by position, so their order must follow the
  // declaration of HostCalls.
  calls = dos::host::HostCalls{OpenAt,  Pread,  Preadv,    Pwrite,   Fsync,    Ftruncate, Fstat,
                               Fstatat, Linkat, Renameat2, Unlinkat, Futimens, SetLease,  Flock};
  return true;
}

// Needs an earlier InstallHostFaults, which saved the table put back here.
void RemoveHostFaults() {
  State& s = S();
  dos::host::Calls() = s.real;
  for (auto& faults : s.faults) faults.clear();
  for (auto& count : s.counts) count = 0;
  s.fired = 0;
}

void WriteHostFaultCounts() {
  const char* path = std::getenv("TARNWICK_HOST_FAULT_COUNT");
  if (!path) return;
  std::ofstream out(path, std::ios::trunc);
  const State& s = S();
  for (int k = 0; k < kKinds; ++k) out << kNames[k] << "=" << s.counts[k] << " ";
  out << "fired=" << s.fired << "\n";
}

}  // namespace tw_test
