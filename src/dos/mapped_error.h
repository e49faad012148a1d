// A host's error code as the DOS codes the program expects: what the failing
// call returns, what the extended error reports afterwards, and what the
// machine does about a full medium or a file another process holds. Each
// host keeps its own table of its codes; the outcomes and the lookup are
// these.
#pragma once

#include <cstdint>
#include <span>

#include "dos/dos.h"

namespace dos {

struct MappedError {
  Status status;
  uint16_t extended = 0;
  // The medium is full: a write reports it as a short write with success;
  // any other call fails with `status`.
  bool short_write = false;
  // Another process holds the file (a sharing or lock violation).
  bool sharing = false;

  static constexpr MappedError Ok() { return {}; }
  // A plain failure, its extended error the code itself unless given.
  static constexpr MappedError Plain(uint16_t code) { return {Status::Fail(code), code}; }
  static constexpr MappedError Plain(uint16_t code, uint16_t extended) {
    return {Status::Fail(code), extended};
  }
  // A critical error of the disk: DOS reports its extended error as 19 +
  // its code.
  static constexpr MappedError Critical(uint8_t code) {
    return {Status::Critical(code, DeviceKind::kDisk), static_cast<uint16_t>(19 + code)};
  }
  // No room: outside a write, no room for the entry, as DOS says of a full
  // directory (code 5, extended error 82).
  static constexpr MappedError Full() {
    return {Status::Fail(kAccessDenied), kExtCannotMake, true};
  }
  // Held by another process: access denied with the extended error given.
  static constexpr MappedError Held(uint16_t extended) {
    return {Status::Fail(kAccessDenied), extended, false, true};
  }
};

// A row of a host's table: one of its error codes and its outcome.
struct HostErrorRow {
  int64_t code;
  MappedError mapped;
};

// The outcome of a host's error code by the host's table: 0 is no error,
// and a code the table does not name is an invalid function.
constexpr MappedError MapHostError(std::span<const HostErrorRow> table, int64_t code) {
  if (code == 0) return MappedError::Ok();
  for (const HostErrorRow& row : table) {
    if (row.code == code) return row.mapped;
  }
  return MappedError::Plain(kInvalidFunction);
}

}  // namespace dos
