/*
 * Stands between a caller and an inner machine and answers chosen calls with a failure of its own.
 * Configure splits a text into items and ParseFault reads each into a Fault. A counted call first
 * asks Hit, which advances the counts and looks for a fault that is due; Apply turns most faults
 * into a Status, and without one the inner machine does the work. The counts and the remembered
 * extended error are shared between calls, so the order in which the program makes its calls
 * decides what fails.
 */
#include "dos/testing/faulty_dos.h"

#include <charconv>
#include <cstdlib>

namespace dos {
namespace {

// The whole text must be digits of the base: from_chars skips no blanks and takes no "0x", and a
// value too large for T fails. "12x" is refused because p stops before the end.
template <typename T>
bool Number(std::string_view text, T& value, int base) {
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && p == text.data() + text.size();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool FaultyDos::ParseFault(std::string_view item, Fault& f, std::string* error) {
  // Starts from the defaults, so parts the text leaves out keep them. After a failure f may be
  // half filled and must not be used.
  f = Fault{};
  item = Trim(item);
  size_t hash = item.find('#');
  size_t eq = item.find('=');
  if (hash == std::string_view::npos || eq == std::string_view::npos || eq < hash)
    return Fail(error, "expected kind#n=action: " + std::string(item));
  if (!ParseCallKind(item.substr(0, hash), f.kind))
    return Fail(error, "unknown call kind: " + std::string(item.substr(0, hash)));
  // Calls are numbered from 1, so a fault numbered 0 could not be meant for any call.
  if (!Number(item.substr(hash + 1, eq - hash - 1), f.nth, 10) || f.nth == 0)
    return Fail(error, "bad call number: " + std::string(item));
  std::string_view action = item.substr(eq + 1);
  if (action == "kill") {
    f.action = Fault::Action::kKill;
    return true;
  }
  if (action == "short" || action.substr(0, 6) == "short:") {
    if (f.kind != CallKind::kWrite && f.kind != CallKind::kAny)
      return Fail(error, "a short transfer is a write fault: " + std::string(item));
    f.action = Fault::Action::kShortWrite;
    // Plain "short" has five characters and keeps short_bytes at 0. A colon requires a number
    // after it, so "short:" is an error.
    if (action.size() > 5 && !Number(action.substr(6), f.short_bytes, 10))
      return Fail(error, "bad byte count: " + std::string(item));
    return true;
  }
  if (action.substr(0, 5) == "code:") {
    std::string_view rest = action.substr(5);
    size_t slash = rest.find('/');
    f.action = Fault::Action::kCode;
    // Without a slash, substr takes all of rest. "code:5/32" gives code 5 with extended error 32;
    // "code:5" leaves extended at 0, which Apply replaces with the code.
    if (!Number(rest.substr(0, slash), f.code, 10) || f.code == 0)
      return Fail(error, "bad code: " + std::string(item));
    if (slash != std::string_view::npos && !Number(rest.substr(slash + 1), f.extended, 10))
      return Fail(error, "bad extended error: " + std::string(item));
    return true;
  }
  if (action.substr(0, 5) == "crit:") {
    std::string_view rest = action.substr(5);
    size_t slash = rest.find('/');
    f.action = Fault::Action::kCritical;
    // Hexadecimal, unlike the other numbers: "0A" is 10, and the highest code taken is 0C, or 12.
    if (!Number(rest.substr(0, slash), f.critical_code, 16) || f.critical_code > 0x0C)
      return Fail(error, "bad critical code: " + std::string(item));
    if (slash != std::string_view::npos) {
      std::string_view dev = rest.substr(slash + 1);
      if (dev == "char") {
        f.device = DeviceKind::kCharacter;
      } else if (dev != "disk") {
        return Fail(error, "bad device kind: " + std::string(item));
      }
    }
    return true;
  }
  return Fail(error, "unknown action: " + std::string(item));
}

bool FaultyDos::Configure(std::string_view text, std::string* error) {
  std::vector<Fault> parsed;
  size_t i = 0;
  // The bound includes the size so that an empty last item ends the loop normally. Empty items are
  // passed over, which lets an empty text or a trailing comma succeed.
  while (i <= text.size()) {
    size_t j = text.find_first_of(",;", i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view item = Trim(text.substr(i, j - i));
    if (!item.empty()) {
      Fault f;
      if (!ParseFault(item, f, error)) return false;
      parsed.push_back(f);
    }
    i = j + 1;
  }
  // Added only once every item has been read, and after the faults already there, so a bad item
  // leaves the list untouched.
  faults_.insert(faults_.end(), parsed.begin(), parsed.end());
  return true;
}

// The pointer returned is into faults_, so it holds only until the list is next changed. Counts
// run from the machine's construction and Clear leaves them alone: a fault for open call 2 added
// after five opens has missed its turn.
const Fault* FaultyDos::Hit(CallKind kind) {
  uint32_t any = ++counts_[static_cast<size_t>(CallKind::kAny)];
  uint32_t own = kind == CallKind::kAny ? any : ++counts_[static_cast<size_t>(kind)];
  // The first match in list order wins, so two faults due at the same call do not both fire.
  for (const Fault& f : faults_) {
    if ((f.kind == CallKind::kAny && f.nth == any) ||
        (f.kind == kind && kind != CallKind::kAny && f.nth == own)) {
      // A short write only makes sense on a write.
      if (f.action == Fault::Action::kShortWrite && kind != CallKind::kWrite) continue;
      ++fired_;
      if (f.action == Fault::Action::kKill) {
        // The call is never made: the process ends here.
        if (kill_) kill_();
        // A kill function that is unset, or that returns, must not let the call go on.
        std::abort();
      }
      return &f;
    }
  }
  return nullptr;
}

Status FaultyDos::Apply(const Fault& f) {
  have_extended_ = true;
  if (f.action == Fault::Action::kCritical) {
    // Critical code 2 becomes extended error 21, and 0C becomes 31, unless the fault names its
    // own.
    extended_ = f.extended ? f.extended : static_cast<uint16_t>(19 + f.critical_code);
    return Status::Critical(f.critical_code, f.device);
  }
  extended_ = f.extended ? f.extended : f.code;
  return Status::Fail(f.code);
}

uint16_t FaultyDos::extended_error() {
  if (have_extended_) return extended_;
  return inner_.extended_error();
}

// Must come before the inner call, which a fault skips by returning from the enclosing method. It
// expands to two statements, so it cannot be the unbraced body of an if. Clearing have_extended_
// hands extended_error back to the inner machine.
#define TW_FAULT(kind)                                        \
  if (const Fault* f = Hit(CallKind::kind)) return Apply(*f); \
  have_extended_ = false;

FreeSpace FaultyDos::free_space(uint8_t drive) {
  // There is no Status to return here, so the fault's code is not used.
  if (Hit(CallKind::kFreeSpace)) return FreeSpace{};
  return inner_.free_space(drive);
}

Status FaultyDos::current_directory(uint8_t drive, std::string& dir) {
  TW_FAULT(kCurrentDir);
  return inner_.current_directory(drive, dir);
}

Status FaultyDos::create(const std::string& path, uint8_t attribute, Handle& handle) {
  TW_FAULT(kCreate);
  return inner_.create(path, attribute, handle);
}

Status FaultyDos::open(const std::string& path, uint8_t access, Handle& handle) {
  TW_FAULT(kOpen);
  return inner_.open(path, access, handle);
}

// Written out without TW_FAULT because the inner call must be made even when a fault is due; its
// result is then dropped.
Status FaultyDos::close(Handle handle) {
  if (const Fault* f = Hit(CallKind::kClose)) {
    // A failing close still frees the handle, as DOS leaves it.
    inner_.close(handle);
    return Apply(*f);
  }
  have_extended_ = false;
  return inner_.close(handle);
}

// Shares one count with create: after one create, the first create_new is create call 2.
Status FaultyDos::create_new(const std::string& path, uint8_t attribute, Handle& handle) {
  TW_FAULT(kCreate);
  return inner_.create_new(path, attribute, handle);
}

Status FaultyDos::discard(Handle handle) {
  if (const Fault* f = Hit(CallKind::kClose)) {
    // A failing discard still discards and frees the handle.
    inner_.discard(handle);
    return Apply(*f);
  }
  have_extended_ = false;
  return inner_.discard(handle);
}

Status FaultyDos::read(Handle handle, void* buffer, size_t count, size_t& done) {
  // Set before the fault check, so that a failed read reports no bytes.
  done = 0;
  TW_FAULT(kRead);
  return inner_.read(handle, buffer, count, done);
}

Status FaultyDos::write(Handle handle, const void* buffer, size_t count, size_t& done) {
  done = 0;
  if (const Fault* f = Hit(CallKind::kWrite)) {
    if (f->action != Fault::Action::kShortWrite) return Apply(*f);
    // A short write reports success with a smaller count, so there is no extended error of ours to
    // remember.
    have_extended_ = false;
    // Must precede the next line, where count - 1 would wrap round at 0.
    if (count == 0) return Status::Ok();
    // At least one byte is held back: with short_bytes 10, a write of 100 lets 10 through, one of
    // 10 lets 9 and one of 1 lets none.
    size_t let = f->short_bytes < count ? f->short_bytes : count - 1;
    // Not passed on, since to DOS a write of no bytes sets the file's length at the current
    // position.
    if (let == 0) return Status::Ok();
    return inner_.write(handle, buffer, let, done);
  }
  have_extended_ = false;
  return inner_.write(handle, buffer, count, done);
}

Status FaultyDos::seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  TW_FAULT(kSeek);
  return inner_.seek(handle, offset, origin, position);
}

Status FaultyDos::remove(const std::string& path) {
  TW_FAULT(kRemove);
  return inner_.remove(path);
}

Status FaultyDos::rename(const std::string& old_path, const std::string& new_path) {
  TW_FAULT(kRename);
  return inner_.rename(old_path, new_path);
}

Status FaultyDos::find_first(const std::string& filespec, uint8_t attribute, FindArea& area) {
  TW_FAULT(kFind);
  return inner_.find_first(filespec, attribute, area);
}

// Counted together with find_first: find call 3 is the second find_next after a single find_first.
Status FaultyDos::find_next(FindArea& area) {
  TW_FAULT(kFind);
  return inner_.find_next(area);
}

Status FaultyDos::device_info(Handle handle, uint16_t& info) {
  TW_FAULT(kDeviceInfo);
  return inner_.device_info(handle, info);
}

Status FaultyDos::get_file_time(Handle handle, uint16_t& time, uint16_t& date) {
  TW_FAULT(kTime);
  return inner_.get_file_time(handle, time, date);
}

Status FaultyDos::set_file_time(Handle handle, uint16_t time, uint16_t date) {
  TW_FAULT(kTime);
  return inner_.set_file_time(handle, time, date);
}

Status FaultyDos::commit(Handle handle) {
  TW_FAULT(kCommit);
  return inner_.commit(handle);
}

// A commit fault counts these calls and plain commits as one series.
Status FaultyDos::commit_copy(Handle copy, Handle source) {
  TW_FAULT(kCommit);
  return inner_.commit_copy(copy, source);
}

Status FaultyDos::file_identity(Handle handle, FileIdentity& identity) {
  TW_FAULT(kIdentity);
  return inner_.file_identity(handle, identity);
}

// On a fault, same is left as the caller had it, so the Status has to be checked first.
Status FaultyDos::same_file(const std::string& path, const FileIdentity& identity, bool& same) {
  TW_FAULT(kIdentity);
  return inner_.same_file(path, identity, same);
}

Status FaultyDos::same_folder(const std::string& a, const std::string& b, bool& same) {
  TW_FAULT(kSameFolder);
  return inner_.same_folder(a, b, same);
}

Status FaultyDos::hold_folder(const std::string& dir) {
  TW_FAULT(kHoldFolder);
  return inner_.hold_folder(dir);
}

// A fault returns before the inner exec, so the program is not started.
Status FaultyDos::exec(const std::string& program, const std::string& tail) {
  TW_FAULT(kExec);
  return inner_.exec(program, tail);
}

#undef TW_FAULT

}  // namespace dos
