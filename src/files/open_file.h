// The record of one open file: what the layer knows of it between its open
// and its close.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace files {

enum class Mode : uint8_t { kLines, kAppend, kBinary };

constexpr size_t kLineBuffer = 512;
constexpr int32_t kMaxPosition = 2147483647;
constexpr char kEndOfText = 0x1A;

struct OpenFile {
  int32_t number = 0;
  Mode mode = Mode::kBinary;
  dos::Handle handle = 0;
  std::string path;  // completed, for the already-open test
  bool device = false;

  // Line modes: reading uses fill and index, appending uses pending.
  std::array<char, kLineBuffer> buffer{};
  size_t fill = 0;
  size_t index = 0;
  size_t pending = 0;
  bool end_of_data = false;

  // Binary mode.
  int32_t position = 0;
  bool at_position = false;

  // The fields of a fresh record again, for the record of a file closed
  // before: the path keeps its room, and the buffer its bytes, which no
  // count takes in any more.
  void Reset() {
    number = 0;
    mode = Mode::kBinary;
    handle = 0;
    path.clear();
    device = false;
    fill = 0;
    index = 0;
    pending = 0;
    end_of_data = false;
    position = 0;
    at_position = false;
  }
};

}  // namespace files
