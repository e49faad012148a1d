/*
 * Writes a PendingRecord as text and reads it back, in two forms. PendingRecordName packs it into
 * a file name of 11 fields joined by '_', and ParsePendingRecordName refuses the whole name for
 * one bad field. EncodePendingRecord writes lines of a key and a value, and ParsePendingRecord
 * passes over what is absent or malformed. Both readers take numbers through ExactNumber; the
 * escaping serves the name form alone.
 */
#include "dos/pending_record.h"

#include <charconv>
#include <map>
#include <vector>

#include "dos/hidden_name.h"

namespace dos {
namespace {

// A number exactly as it was written: decimal, no sign but a minus, no
// leading zero, nothing around it.
template <typename Number>
bool ExactNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Writing the value back is what refuses "007", which from_chars reads as 7; a number too large
  // for its type fails by the error instead.
  return error == std::errc() && stop == end && std::to_string(value) == text;
}

// The longest name a host file may have.
constexpr size_t kNameMax = 255;

// The characters a text in a record's name is written with escaped: the
// escape itself, the one byte no name may hold, and the field separator.
bool Escaped(char c) { return c == '%' || c == '/' || c == '_'; }

void AppendEscaped(std::string& name, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    if (Escaped(c)) {
      name += '%';
      // Two capital hex digits, the high half first: '_' (0x5F) becomes "%5F".
      name += kHex[static_cast<unsigned char>(c) >> 4];
      name += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      name += c;
    }
  }
}

// A text as AppendEscaped wrote it; false for anything it never writes.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (Escaped(text[i]) && text[i] != '%') return false;
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text, or the read below would run past its end: a closing
    // "%5" is refused.
    if (i + 2 >= text.size()) return false;
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    const char c = static_cast<char>(value);
    // "%41" is refused because 'A' is never escaped, and "%5f" because the writer uses capitals,
    // which sort below 'a'. Each text thus has one escaped form.
    if (error != std::errc() || stop != text.data() + i + 3 || !Escaped(c) ||
        (text[i + 1] >= 'a' || text[i + 2] >= 'a')) {
      return false;
    }
    out += c;
    i += 2;
  }
  return true;
}

}  // namespace

// The body goes in as its number, not as record.body: the reader rebuilds that name from the run
// and the number. The result is empty when the record has no source identity or the name would
// pass 255 bytes.
std::string PendingRecordName(std::string_view run, uint64_t n, uint64_t body,
                              const PendingRecord& record) {
  if (!record.source_identity) return {};
  const FileIdentity& id = *record.source_identity;
  std::string name = PendingName(run, n);
  name.reserve(kNameMax + 1);
  const auto number = [&name](auto value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    name += '_';
    name.append(digits, end);
  };
  number(body);
  number(id.device);
  number(id.inode);
  number(id.size);
  number(id.modified_ns);
  number(id.changed_ns);
  number(record.copy_device);
  number(record.copy_inode);
  name += '_';
  AppendEscaped(name, record.name);
  name += '_';
  AppendEscaped(name, record.source);
  if (name.size() > kNameMax) return {};
  return name;
}

bool ParsePendingRecordName(std::string_view name, PendingRecord& record) {
  std::vector<std::string_view> fields;
  for (size_t at = 0;;) {
    const size_t end = name.find('_', at);
    fields.push_back(name.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  std::string run;
  // The part from PendingName, eight numbers and two texts make 11. Escaping keeps '_' out of the
  // texts, so they cannot change the count.
  if (fields.size() != 11 || !PendingNameRun(fields[0], run)) return false;
  // Filled apart from `record`, which stays untouched when a field fails.
  PendingRecord read;
  uint64_t body = 0;
  FileIdentity id;
  if (!ExactNumber(fields[1], body) || !ExactNumber(fields[2], id.device) ||
      !ExactNumber(fields[3], id.inode) || !ExactNumber(fields[4], id.size) ||
      !ExactNumber(fields[5], id.modified_ns) || !ExactNumber(fields[6], id.changed_ns) ||
      !ExactNumber(fields[7], read.copy_device) || !ExactNumber(fields[8], read.copy_inode) ||
      !Unescape(fields[9], read.name) || !Unescape(fields[10], read.source)) {
    return false;
  }
  read.body = HiddenName(run, body);
  read.source_identity = id;
  record = std::move(read);
  return true;
}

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
    // Split at the first blank, so a value may hold blanks itself. A line without one is skipped,
    // and a repeated key keeps its last value.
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
  // All five numbers or no identity: a partly filled `id` is dropped.
  if (ExactNumber(field("dev"), id.device) && ExactNumber(field("ino"), id.inode) &&
      ExactNumber(field("size"), id.size) && ExactNumber(field("modified"), id.modified_ns) &&
      ExactNumber(field("changed"), id.changed_ns)) {
    record.source_identity = id;
  }
  const std::string_view copy = field("copy");
  const size_t blank = copy.find(' ');
  uint64_t device = 0;
  uint64_t inode = 0;
  // The line "copy 5 77" leaves "5 77" here, split into device 5 and inode 77; unless both read
  // exactly, neither is set.
  if (blank != std::string_view::npos && ExactNumber(copy.substr(0, blank), device) &&
      ExactNumber(copy.substr(blank + 1), inode)) {
    record.copy_device = device;
    record.copy_inode = inode;
  }
  return record;
}

}  // namespace dos
