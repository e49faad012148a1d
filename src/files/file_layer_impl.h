// What the parts of the file layer share: the table of open files and the
// helpers that check a file number and close a file.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "fail/raise.h"
#include "files/file_layer.h"
#include "files/open_file.h"
#include "files/path_completion.h"

namespace files {

struct FileLayer::Impl {
  explicit Impl(dos::Dos& d) : dos(d) {}

  dos::Dos& dos;
  // No fixed size: one record per open file, by file number.
  std::map<int32_t, std::unique_ptr<OpenFile>> files;
  // The entry of the file closed last, with its record, for the next open
  // to fill anew.
  std::map<int32_t, std::unique_ptr<OpenFile>>::node_type spare;
  // The record goes from the table (its number is free), kept as the spare.
  void Forget(std::map<int32_t, std::unique_ptr<OpenFile>>::iterator it) {
    spare = files.extract(it);
  }
  // The layer's own transfer area for find first / next.
  dos::FindArea find_area;
  // The path of the match a delete works on.
  std::string match;
  // The names completed last.
  CompletionMemo completions;

  // A name completed to drive, directory and name (see Complete), kept
  // until the next name is completed.
  const Completed& CompleteName(const std::string& name) { return completions.Complete(dos, name); }

  // The open file under `number`: 52 for a number outside 1 to 255 or one
  // with no open file.
  OpenFile& Get(int32_t number, Where where);
  // Whether `path` is open under any number; with `append_only`, only a
  // file open for appending counts.
  bool IsOpen(const std::string& path, bool append_only) const;

  // Writes the pending output of an appending file. A short write closes
  // the file and gives 61. Returns an error number, 0 when all went well.
  uint8_t Flush(OpenFile& file);
  // Closes the file under `number` (nothing when none is open): pending
  // output first, then the handle. The number is free afterwards whatever
  // failed. Returns the first error number, 0 when all went well.
  uint8_t Close(int32_t number);
  // Closes a handle on a way out that is already failing; a hardware error
  // on the close is answered by closing it once more.
  void CloseQuietly(dos::Handle handle);
  // An open that fails after the system gave it a handle: the handle is
  // closed again before the error is raised; a file made anew for the open
  // goes with it unseen (closed empty, it would stand on the host once the
  // machine ends).
  [[noreturn]] void GiveUp(dos::Handle handle, uint8_t error, Where where, bool made = false) {
    if (!made) {
      CloseQuietly(handle);
    } else if (dos.discard(handle).critical) {
      (void)dos.discard(handle);
    }
    fail::Raise(error, where);
  }
  // Drops the record after a short write: the handle is closed and the
  // number is free. With `unseen`, a file the machine made and has not
  // published goes with its handle instead of being published.
  void Drop(int32_t number, bool unseen = false);
  // After a short write of `done` bytes to an appending file: the file is
  // cut back to where that write began, so a full disk leaves no torn line
  // for the next append to run on from. Failures are not raised (the way
  // out is failing already).
  void CutBack(dos::Handle handle, size_t done);

  // A name for rename: completed, no wildcard, not open under any number.
  std::string RenameName(const std::string& name, Where where);

  // How an open reaches the system: the mode's own way, for reading only
  // (never creating), or as a new file only where no name stands.
  enum class Way : uint8_t { kMode, kReadOnly, kNew };
  void Open(const std::string& name, int32_t number, Mode mode, Where where, Way way = Way::kMode);
  dos::Handle SystemOpen(const std::string& path, Mode mode, Where where);
  dos::Handle OpenToRead(const std::string& path, Where where);
  dos::Handle CreateNew(const std::string& path, Where where);
  void Create(const std::string& path, Where where);
  uint8_t AppendPosition(OpenFile& file);

  // Line reading: the next byte, -1 at the end of the data.
  int NextByte(OpenFile& file, Where where);
  void PutBack(OpenFile& file) { --file.index; }
};

}  // namespace files
