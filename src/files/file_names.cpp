// Files by name: rename, delete with wildcards, looking a name up, and the
// removal of an empty file left behind by a failing step; making an open
// file durable.
#include "fail/errors.h"
#include "files/error_map.h"
#include "files/file_layer_impl.h"
#include "files/path_completion.h"

namespace files {
// Works on files by name and makes open files durable or tells their identity. A name is completed
// to a full path, or a number looked up through Get, before the machine is asked; its status then
// becomes a raised error number or an answer. The questions about a name raise hardware errors but
// may take an ordinary refusal as false or kUnknown. Completions share one memo that the next name
// overwrites, so a path needed beyond that must be copied, as here. Only the clean-up of an empty
// file swallows its failures.
std::string FileLayer::Impl::RenameName(const std::string& name, Where where) {
  const Completed& c = CompleteName(name);
  if (c.error != 0) fail::Raise(c.error, where);
  if (c.wildcard) fail::Raise(fail::kBadFileName, where);
  if (IsOpen(c.path, false)) fail::Raise(fail::kFileAlreadyOpen, where);
  return c.path;
}

// Both names pass the same checks before anything is renamed, the new one first, so its error is
// raised when both are bad.
void FileLayer::RENAMEFILE(const std::string& old_name, const std::string& new_name, Where where) {
  Impl& m = *impl_;
  const std::string to = m.RenameName(new_name, where);
  const std::string from = m.RenameName(old_name, where);
  const dos::Status st = m.dos.rename(from, to);
  if (!st.ok()) fail::RaiseFailed(m.dos, st, RenameNumber(st.code), where);
}

void FileLayer::DELETEFILE(const std::string& name, Where where) {
  Impl& m = *impl_;
  const Completed& c = m.CompleteName(name);
  if (c.error != 0) fail::Raise(c.error, where);

  dos::FindArea& area = m.find_area;
  dos::Status st = m.dos.find_first(c.path, 0, area);
  // No match and a search that cannot be made at all are the same here.
  if (!st.ok()) fail::RaiseFailed(m.dos, st, fail::kFileNotFound, where);
  // Each match's path is built in the room of the one before, from the
  // folder's text in the completion (which no call below replaces).
  std::string& match = m.match;
  // Matches go one at a time, so a raise partway leaves the earlier ones deleted.
  for (;;) {
    // The first name_at characters are the folder: for C:\DATA\*.TXT that is 8, and the match
    // A.TXT gives C:\DATA\A.TXT.
    match.assign(c.path, 0, c.name_at).append(area.name);
    if (m.IsOpen(match, false)) fail::Raise(fail::kFileAlreadyOpen, where);
    st = m.dos.remove(match);
    if (!st.ok()) fail::RaiseFailed(m.dos, st, DeleteNumber(st.code), where);
    st = m.dos.find_next(area);
    if (st.critical) fail::Raise(fail::CriticalError(m.dos, st), where);
    // Running out of matches is the normal end, because at least one file has been deleted by now.
    if (!st.ok()) return;
  }
}

// Wildcards are not refused here: one matching file is enough for kThere. The local search area
// leaves the one DELETEFILE uses alone.
Presence FileLayer::Look(const std::string& name, Where where) {
  Impl& m = *impl_;
  const std::string path = CompletePath(name, nullptr, where);
  dos::FindArea area;
  const dos::Status st = m.dos.find_first(path, 0, area);
  if (st.ok()) return Presence::kThere;
  if (st.critical) fail::Raise(fail::CriticalError(m.dos, st), where);
  if (st.code == dos::kFileNotFound || st.code == dos::kNoMoreFiles) return Presence::kGone;
  return Presence::kUnknown;
}

void FileLayer::Commit(int32_t number, Where where) {
  Impl& m = *impl_;
  const dos::Status st = m.dos.commit(m.Get(number, where).handle);
  if (!st.ok()) fail::Raise(fail::AccessError(m.dos, st), where);
}

void FileLayer::CommitCopy(int32_t copy, int32_t source, Where where) {
  Impl& m = *impl_;
  const dos::Handle from = m.Get(source, where).handle;
  const dos::Status st = m.dos.commit_copy(m.Get(copy, where).handle, from);
  if (!st.ok()) fail::Raise(fail::AccessError(m.dos, st), where);
}

dos::FileIdentity FileLayer::Identity(int32_t number, Where where) {
  Impl& m = *impl_;
  dos::FileIdentity identity;
  const dos::Status st = m.dos.file_identity(m.Get(number, where).handle, identity);
  if (!st.ok()) fail::Raise(fail::AccessError(m.dos, st), where);
  return identity;
}

bool FileLayer::StillSame(const std::string& name, const dos::FileIdentity& identity, Where where) {
  Impl& m = *impl_;
  const std::string path = CompletePath(name, nullptr, where);
  bool same = false;
  const dos::Status st = m.dos.same_file(path, identity, same);
  if (st.critical) fail::Raise(fail::CriticalError(m.dos, st), where);
  // An ordinary refusal, such as a missing folder, counts as not the same file; only hardware
  // errors were raised above.
  return st.ok() && same;
}

bool FileLayer::DeliveredBefore(const std::string& name, Where where) {
  Impl& m = *impl_;
  const std::string path = CompletePath(name, nullptr, where);
  bool delivered = false;
  const dos::Status st = m.dos.delivered_before(path, delivered);
  if (st.critical) fail::Raise(fail::CriticalError(m.dos, st), where);
  return st.ok() && delivered;
}

void FileLayer::MustBeDeletable(const std::string& name, Where where) {
  Impl& m = *impl_;
  const std::string path = CompletePath(name, nullptr, where);
  const dos::Status st = m.dos.deletable(path);
  if (st.critical) fail::Raise(fail::CriticalError(m.dos, st), where);
  if (st.code == dos::kAccessDenied) fail::Raise(fail::kPermissionDenied, where);
  if (st.code == dos::kFileNotFound) fail::Raise(fail::kFileNotFound, where);
  // Any refusal not named above ends as a path that was not found, so returning normally means
  // that the machine reported no objection.
  if (!st.ok()) fail::Raise(fail::kPathNotFound, where);
}

int32_t FileLayer::Position(int32_t number, Where where) {
  OpenFile& file = impl_->Get(number, where);
  if (file.mode != Mode::kBinary) fail::Raise(fail::kBadFileMode, where);
  return file.position;
}

void FileLayer::KeepFailure(bool keep) noexcept { impl_->dos.keep_failure(keep); }

void FileLayer::RemoveIfEmpty(const std::string& name) noexcept {
  Impl& m = *impl_;
  // The method is noexcept, so an exception getting out would end the program.
  try {
    const Completed& c = m.CompleteName(name);
    // A wildcard is refused because the size found below would speak for the first match only,
    // while the removal goes by the whole name.
    if (c.error != 0 || c.wildcard || m.IsOpen(c.path, false)) return;
    dos::FindArea area;
    if (!m.dos.find_first(c.path, 0, area).ok() || area.size != 0) return;
    (void)m.dos.remove(c.path);
  } catch (...) {
    // Nothing more can be done on this way out.
  }
}

}  // namespace files
