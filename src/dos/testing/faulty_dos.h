// A machine that wraps another and makes chosen calls fail: the k-th call
// (of every kind, or of one kind) fails with a DOS code or a critical error,
// or the k-th write is short. It counts the calls it sees. Faults are given
// from code or as text, e.g. "write#3=short", "open#2=crit:02",
// "read#1=code:5", "remove#1=code:5/32" (code 5 with extended error 32),
// "close#1=crit:0A/char" (a character device), "call#7=code:1" (the 7th call
// of any kind), "write#2=short:10" (10 bytes go), "any#9=kill" (the process
// ends abruptly before the 9th call, as a power cut would end it), separated
// by ',' or ';'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_wrapper.h"
#include "dos/testing/call_kind.h"

namespace dos {

struct Fault {
  enum class Action : uint8_t { kCode, kCritical, kShortWrite, kKill };
  CallKind kind = CallKind::kAny;
  uint32_t nth = 1;  // 1 = the first call of that kind
  Action action = Action::kCode;
  uint16_t code = kAccessDenied;
  uint16_t extended = 0;  // 0: the code itself (critical: 19 + its code)
  uint8_t critical_code = kCritNotReady;
  DeviceKind device = DeviceKind::kDisk;
  size_t short_bytes = 0;  // bytes a short write lets through (capped at count - 1)
};

class FaultyDos : public DosWrapper {
 public:
  explicit FaultyDos(Dos& inner) : DosWrapper(inner) {}

  void Add(const Fault& fault) { faults_.push_back(fault); }
  // Adds the faults of a text (see above). False, with a reason, when the
  // text cannot be read; nothing is added then.
  bool Configure(std::string_view text, std::string* error = nullptr);
  void Clear() { faults_.clear(); }
  // What a kill fault calls: it must end the process without any clean-up
  // (the host build raises SIGKILL). Unset, the process aborts.
  using KillFunction = void (*)();
  void set_kill(KillFunction kill) { kill_ = kill; }

  // The calls of the kind seen so far.
  uint32_t calls(CallKind kind) const { return counts_[static_cast<size_t>(kind)]; }
  uint32_t faults_fired() const { return fired_; }

  static bool ParseFault(std::string_view item, Fault& fault, std::string* error);

  FreeSpace free_space(uint8_t drive) override;
  Status current_directory(uint8_t drive, std::string& dir) override;
  Status create(const std::string& path, uint8_t attribute, Handle& handle) override;
  Status open(const std::string& path, uint8_t access, Handle& handle) override;
  Status close(Handle handle) override;
  Status discard(Handle handle) override;
  Status create_new(const std::string& path, uint8_t attribute, Handle& handle) override;
  Status read(Handle handle, void* buffer, size_t count, size_t& done) override;
  Status write(Handle handle, const void* buffer, size_t count, size_t& done) override;
  Status seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& old_path, const std::string& new_path) override;
  Status find_first(const std::string& filespec, uint8_t attribute, FindArea& area) override;
  Status find_next(FindArea& area) override;
  Status device_info(Handle handle, uint16_t& info) override;
  uint16_t extended_error() override;
  Status get_file_time(Handle handle, uint16_t& time, uint16_t& date) override;
  Status set_file_time(Handle handle, uint16_t time, uint16_t date) override;
  Status commit(Handle handle) override;
  Status commit_copy(Handle copy, Handle source) override;
  Status file_identity(Handle handle, FileIdentity& identity) override;
  Status same_file(const std::string& path, const FileIdentity& identity, bool& same) override;
  Status same_folder(const std::string& a, const std::string& b, bool& same) override;
  Status hold_folder(const std::string& dir) override;
  Status exec(const std::string& program, const std::string& tail) override;

 private:
  // Counts a call of the kind and returns the fault due now, if any.
  const Fault* Hit(CallKind kind);
  Status Apply(const Fault& fault);

  std::vector<Fault> faults_;
  std::array<uint32_t, kCallKinds> counts_{};
  uint32_t fired_ = 0;
  KillFunction kill_ = nullptr;
  bool have_extended_ = false;  // the last failure was ours
  uint16_t extended_ = 0;
};

}  // namespace dos
