// The file access layer: every file operation of the program, on small file
// numbers, over the machine's DOS handle functions. Names are completed to
// drive, directory and name in capitals before the system sees them.
//
// No operation returns an error: a failing one raises its error number with
// the caller's place (the defaulted `where`) and does not return.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "fail/raise.h"

namespace files {

using fail::Where;

// REGTYPE: the register block of SYSCALL, fields in this order.
struct REGTYPE {
  uint16_t AX = 0;
  uint16_t BX = 0;
  uint16_t CX = 0;
  uint16_t DX = 0;
  uint16_t BP = 0;
  uint16_t SI = 0;
  uint16_t DI = 0;
  uint16_t FLAGS = 0;
};

// What a search for a name found (Look).
enum class Presence : uint8_t {
  kThere,    // a file matches
  kGone,     // the search says that no file matches
  kUnknown,  // the search could not be made (a missing folder, say)
};

// ATEND's truth values.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

class FileLayer {
 public:
  explicit FileLayer(dos::Dos& dos);
  ~FileLayer();
  FileLayer(const FileLayer&) = delete;
  FileLayer& operator=(const FileLayer&) = delete;

  void OPENLINES(const std::string& name, int32_t number, Where where = Where::current());
  void OPENAPPEND(const std::string& name, int32_t number, Where where = Where::current());
  void OPENBINARY(const std::string& name, int32_t number, Where where = Where::current());
  int16_t ATEND(int32_t number, Where where = Where::current());
  std::string READLINE(int32_t number, Where where = Where::current());
  void WRITELINE(int32_t number, const std::string& text, Where where = Where::current());
  int32_t FILELENGTH(int32_t number, Where where = Where::current());
  void READBLOCK(int32_t number, std::string& buffer, Where where = Where::current());
  void WRITEBLOCK(int32_t number, const std::string& buffer, Where where = Where::current());
  void CLOSEFILES(std::initializer_list<int32_t> numbers, Where where = Where::current());
  int16_t NEXTFREE();
  uint16_t FILEHANDLE(int32_t number, Where where = Where::current());
  void RENAMEFILE(const std::string& old_name, const std::string& new_name,
                  Where where = Where::current());
  void DELETEFILE(const std::string& name, Where where = Where::current());
  REGTYPE& SYSCALL(int32_t interrupt, const REGTYPE& in, REGTYPE& out,
                   Where where = Where::current());

  // A binary open for reading only that never creates: the first checks of
  // the three opens, then the system open with access code 0, its replies
  // as OPENLINES takes them (a missing file is "File not found"). A write
  // to the file is refused (75).
  void OpenToRead(const std::string& name, int32_t number, Where where = Where::current());
  // A binary open of a file made anew (5Bh), only where no name stands: a
  // name that is taken, by a file or a folder, raises 58 "File already
  // exists" and nothing of the file there is touched. Other refusals as the
  // binary open's create gives them; no handle left is 67.
  void CreateNew(const std::string& name, int32_t number, Where where = Where::current());
  // Clean-up of a file this program made: the file under `number` is closed
  // and, unless it was published, goes with its handle under no name (see
  // Dos::discard); a file it did not make is only closed. The number is
  // free afterwards. Raises nothing.
  void Discard(int32_t number) noexcept;

  // Whether a file of that name is there: a find first on the completed
  // name, which creates and opens nothing. A hardware error raises; a name
  // that cannot be completed raises 64 or 68.
  Presence Look(const std::string& name, Where where = Where::current());
  // Makes an open file's data and its directory entry durable; a refusal
  // raises as a refused write does ("File already exists" when the file was
  // new and its name has been taken on the host meanwhile).
  void Commit(int32_t number, Where where = Where::current());
  // Commits a copy as Commit does, tied to the open source it was copied
  // from until that source is deleted (see Dos::commit_copy).
  void CommitCopy(int32_t copy, int32_t source, Where where = Where::current());
  // The host's identity of an open file (device, inode, length, times); a
  // refusal raises as a refused read does.
  dos::FileIdentity Identity(int32_t number, Where where = Where::current());
  // Whether the name still stands for that file, unchanged. A hardware error
  // (a sharing violation among them) raises; a missing folder gives false.
  bool StillSame(const std::string& name, const dos::FileIdentity& identity,
                 Where where = Where::current());
  // Whether the machine knows the named file, unchanged, to have been
  // delivered by a copy that a stopped run published (Dos::delivered_before).
  // A hardware error raises; a missing folder gives false.
  bool DeliveredBefore(const std::string& name, Where where = Where::current());
  // Raises 70 "Permission denied" when the host could not delete the named
  // file now (the machine's record says why); a hardware error raises as
  // such. Asked before a copy whose source must go afterwards.
  void MustBeDeletable(const std::string& name, Where where = Where::current());
  // The position of a binary file: where its next transfer begins.
  int32_t Position(int32_t number, Where where = Where::current());

  // End of process: closes every open file, pending output written first.
  // Failures are not raised (the process is ending already); the first one
  // is returned as an error number, 0 when all went well.
  uint8_t CloseAll();

  // Clean-up on a way out that is already failing: while kept, the
  // machine's record of the failure stays as it is through the calls that
  // clean up (see Dos::keep_failure).
  void KeepFailure(bool keep) noexcept;

  // Clean-up on a way out that is already failing: removes the named file
  // when it is there, empty and not open. Raises nothing; a file with
  // content is never touched.
  void RemoveIfEmpty(const std::string& name) noexcept;

  // Path completion on its own: the completed path, or a raise of 64 or 68.
  // `wildcard` tells whether the last component holds * or ?.
  std::string CompletePath(const std::string& name, bool* wildcard = nullptr,
                           Where where = Where::current());

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace files
