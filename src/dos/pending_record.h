// The text of a copy's pending record: what a copy in the destination was
// made from, written beside its body before the copy is published, so that
// a later run can tell whether a gone run's copy was published and whether
// its source is still the file that was copied. One "key value" a line:
//   body NAME        the copy's hidden name in the destination folder
//   name NAME        the name it is published under
//   source PATH      the source's host path
//   dev, ino, size, modified, changed
//                    the source's identity, length and times (nanoseconds)
//   copy DEV INO     the copy's own identity
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/file_identity.h"

namespace dos {

struct PendingRecord {
  std::string body;
  std::string name;
  std::string source;
  // Empty when a record read back lacks one of the five lines or holds
  // anything but the number that was written: such a record ties its copy
  // to no source.
  std::optional<FileIdentity> source_identity;
  uint64_t copy_device = 0;  // 0 0: not known
  uint64_t copy_inode = 0;
  bool operator==(const PendingRecord&) const = default;
};

std::string EncodePendingRecord(const PendingRecord& record);

// The record of a text as EncodePendingRecord writes it. Lines without a
// blank are passed over, a key given twice counts as the last one, a
// missing name is empty; nothing makes the text unreadable as a whole.
PendingRecord ParsePendingRecord(std::string_view text);

// The same record carried in the name of an empty file, so that the flush
// of its folder alone makes it durable, with no write and no flush of its
// own: the record's name (PendingName of `run` and `n`) followed by
//   _<body n>_<dev>_<ino>_<size>_<modified>_<changed>_<copy dev>_<copy ino>_<name>_<source>
// the body being HiddenName(run, body n), and the two texts with '%', '/'
// and '_' written as %25, %2F and %5F. Empty when the record has no
// identity or the name would be longer than a host name may be: such a
// record is written as text.
std::string PendingRecordName(std::string_view run, uint64_t n, uint64_t body,
                              const PendingRecord& record);

// The record a name made by PendingRecordName carries; false for any other
// name, a record written as text among them.
bool ParsePendingRecordName(std::string_view name, PendingRecord& record);

}  // namespace dos
