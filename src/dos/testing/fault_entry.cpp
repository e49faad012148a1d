/*
 * Sets up the faulty machine from the environment and writes its call counts when the entry is
 * destroyed, so a process ended by KillProcess leaves no counts.
 */
#include "dos/testing/fault_entry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace dos {

void KillProcess() {
#ifdef SIGKILL
  std::raise(SIGKILL);
#endif
  // Reached where there is no SIGKILL; 137 is 128 + 9, the status a shell reports for that signal.
  std::_Exit(137);
}

FaultEntry::FaultEntry(Dos& inner, FaultyDos::KillFunction kill) : machine_(inner) {
  machine_.set_kill(kill);
  if (const char* text = std::getenv("TARNWICK_FAULTS")) {
    std::string error;
    if (!machine_.Configure(text, &error)) {
      std::fprintf(stderr, "TARNWICK_FAULTS: %s\n", error.c_str());
      // No fault of the text was added, so the machine still passes calls through; ok() tells the
      // caller.
      ok_ = false;
    }
  }
}

FaultEntry::~FaultEntry() { WriteCounts(); }

void FaultEntry::WriteCounts() {
  const char* path = std::getenv("TARNWICK_FAULT_COUNT");
  if (path == nullptr || *path == '\0') return;
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return;
  for (size_t i = 0; i < kCallKinds; ++i) {
    const CallKind kind = static_cast<CallKind>(i);
    // The view need not end in a null byte, hence the explicit length in the format.
    const std::string_view name = CallKindName(kind);
    std::fprintf(f, "%.*s=%u ", static_cast<int>(name.size()), name.data(), machine_.calls(kind));
  }
  std::fprintf(f, "fired=%u\n", machine_.faults_fired());
  std::fclose(f);
}

}  // namespace dos
