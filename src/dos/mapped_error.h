// A host's error code as the DOS codes the program expects: what the failing
// call returns, what the extended error reports afterwards, and what the
// machine does about a full medium or a file another process holds. Each
// host keeps its own table of its codes; the outcomes are these.
#pragma once

#include <cstdint>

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

  static MappedError Ok() { return {}; }
  // A plain failure, its extended error the code itself unless given.
  static MappedError Plain(uint16_t code) { return {Status::Fail(code), code}; }
  static MappedError Plain(uint16_t code, uint16_t extended) {
    return {Status::Fail(code), extended};
  }
  // A critical error of the disk: DOS reports its extended error as 19 +
  // its code.
  static MappedError Critical(uint8_t code) {
    return {Status::Critical(code, DeviceKind::kDisk), static_cast<uint16_t>(19 + code)};
  }
  // No room: outside a write, no room for the entry, as DOS says of a full
  // directory (code 5, extended error 82).
  static MappedError Full() { return {Status::Fail(kAccessDenied), kExtCannotMake, true}; }
  // Held by another process: access denied with the extended error given.
  static MappedError Held(uint16_t extended) {
    return {Status::Fail(kAccessDenied), extended, false, true};
  }
};

}  // namespace dos
