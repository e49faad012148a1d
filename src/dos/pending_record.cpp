#include "dos/pending_record.h"

#include <charconv>
#include <map>

namespace dos {
namespace {

// A number exactly as it was written: decimal, no sign but a minus, no
// leading zero, nothing around it.
template <typename Number>
bool ExactNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::to_string(value) == text;
}

}  // namespace

std::string EncodePendingRecord(const PendingRecord& record) {
  std::string text;
  const auto line = [&text](std::string_view key, const std::string& value) {
    text.append(key);
    text += ' ';
    text += value;
    text += '\n';
  };
  line("body", record.body);
  line("name", record.name);
  line("source", record.source);
  if (const auto& id = record.source_identity) {
    line("dev", std::to_string(id->device));
    line("ino", std::to_string(id->inode));
    line("size", std::to_string(id->size));
    line("modified", std::to_string(id->modified_ns));
    line("changed", std::to_string(id->changed_ns));
  }
  line("copy", std::to_string(record.copy_device) + " " + std::to_string(record.copy_inode));
  return text;
}

PendingRecord ParsePendingRecord(std::string_view text) {
  std::map<std::string_view, std::string_view> fields;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t blank = line.find(' ');
    if (blank != std::string_view::npos) fields[line.substr(0, blank)] = line.substr(blank + 1);
  }
  const auto field = [&fields](std::string_view key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string_view() : it->second;
  };
  PendingRecord record;
  record.body = field("body");
  record.name = field("name");
  record.source = field("source");
  FileIdentity id;
  if (ExactNumber(field("dev"), id.device) && ExactNumber(field("ino"), id.inode) &&
      ExactNumber(field("size"), id.size) && ExactNumber(field("modified"), id.modified_ns) &&
      ExactNumber(field("changed"), id.changed_ns)) {
    record.source_identity = id;
  }
  const std::string_view copy = field("copy");
  const size_t blank = copy.find(' ');
  uint64_t device = 0;
  uint64_t inode = 0;
  if (blank != std::string_view::npos && ExactNumber(copy.substr(0, blank), device) &&
      ExactNumber(copy.substr(blank + 1), inode)) {
    record.copy_device = device;
    record.copy_inode = inode;
  }
  return record;
}

}  // namespace dos
