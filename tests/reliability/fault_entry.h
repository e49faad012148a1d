// The entry's part in the fault-injecting test build of the program: the
// host machine wrapped in a dos::FaultyDos whose faults come from the
// environment. Compiled into the test build only (TARNWICK_FAULT_INJECTION);
// the shipped program has no such hook.
//   TARNWICK_FAULTS      faults as FaultyDos reads them, e.g. "any#17=code:5",
//                        "write#3=short", "any#40=kill" (SIGKILL before call 40)
//   TARNWICK_FAULT_COUNT file that gets the call counts at the end of the
//                        process, one "kind=count" pair per word
#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/faulty_dos.h"

namespace tw_faults {

inline void KillNow() {
  raise(SIGKILL);
}

class FaultEntry {
 public:
  explicit FaultEntry(dos::Dos& inner) : machine_(inner) {
    machine_.set_kill(&KillNow);
    if (const char* text = std::getenv("TARNWICK_FAULTS")) {
      std::string error;
      if (!machine_.Configure(text, &error)) {
        std::fprintf(stderr, "TARNWICK_FAULTS: %s\n", error.c_str());
        ok_ = false;
      }
    }
  }
  ~FaultEntry() { WriteCounts(); }
  FaultEntry(const FaultEntry&) = delete;
  FaultEntry& operator=(const FaultEntry&) = delete;

  bool ok() const { return ok_; }
  dos::FaultyDos& machine() { return machine_; }

 private:
  void WriteCounts() {
    const char* path = std::getenv("TARNWICK_FAULT_COUNT");
    if (path == nullptr || *path == '\0') return;
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return;
    static const char* const kNames[] = {"any",    "open",    "create",  "read",       "write",
                                         "close",  "seek",    "remove",  "rename",     "find",
                                         "exec",   "time",    "devinfo", "commit",     "freespace",
                                         "curdir", "samefolder", "holdfolder"};
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(dos::CallKind::kCount_));
    for (size_t i = 0; i < static_cast<size_t>(dos::CallKind::kCount_); ++i) {
      std::fprintf(f, "%s=%u ", kNames[i], machine_.calls(static_cast<dos::CallKind>(i)));
    }
    std::fprintf(f, "fired=%u\n", machine_.faults_fired());
    std::fclose(f);
  }

  dos::FaultyDos machine_;
  bool ok_ = true;
};

}  // namespace tw_faults
