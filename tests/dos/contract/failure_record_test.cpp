// One failure record for every call: each call that can fail is made to
// fail in turn by a cause every host has, and the record then names that
// very call (its verb, not the one of the call before), the DOS path it was
// given and the host path that stands for it.
#include <functional>

#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

struct Case {
  const char* name;
  // Sets the scene with calls that work, then makes the one call that fails.
  std::function<dos::Status(Contract&)> fail;
  uint16_t code;
  const char* doing;
  const char* dos_path;     // "" where there is no file to name (a bad handle)
  const char* host_tail;    // how the host path ends, letters in any case
  const char* dos_to = "";  // the second path of a call that takes two
  bool critical = false;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class FailureRecord : public Contract, public ::testing::WithParamInterface<Case> {
 protected:
  // A call that fails first, so that a call which forgets its record shows
  // this one instead of nothing.
  void FailBefore() {
    dos::Handle h = 0;
    ASSERT_EQ(machine->open("D:\\BEFORE.MSG", dos::kRead, h).code, dos::kFileNotFound);
    ASSERT_EQ(machine->last_failure().doing, "open");
  }
};

dos::Handle OpenIn(Contract& t, const char* rel, const char* path, uint8_t access) {
  t.drives.Write(rel, "bytes");
  return t.Open(path, access);
}

TEST_P(FailureRecord, NamesTheCallThatFailed) {
  const Case& c = GetParam();
  drives.Write("c/ro.msg", "kept");
  tw_test::SetReadOnly(drives.Path("c/ro.msg"), true);
  drives.Write("c/taken.msg", "taken");
  drives.Write("c/file.msg", "a file");
  FailBefore();
  const dos::Status s = c.fail(*this);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.critical, c.critical);
  if (!c.critical) {
    EXPECT_EQ(s.code, c.code);
  }
  const dos::Cause cause = machine->last_failure();
  EXPECT_EQ(cause.doing, c.doing);
  EXPECT_EQ(cause.dos_path, c.dos_path);
  if (*c.dos_path == '\0') {
    EXPECT_EQ(cause.host_path, "");
  } else {
    EXPECT_FALSE(cause.host_path.empty());
    EXPECT_TRUE(EndsWithAnyCase(cause.host_path, c.host_tail)) << cause.host_path;
  }
  EXPECT_EQ(cause.dos_to, c.dos_to);
  if (*c.dos_to != '\0') {
    EXPECT_FALSE(cause.host_to.empty());
  }
  EXPECT_FALSE(cause.reason.empty());
}

// Set up before each failing call: an open failure (the record of the call
// before), c\ro.msg read-only, c\taken.msg and c\file.msg.
const Case kCases[] = {
    {"CreateInAMissingFolder",
     [](Contract& t) {
       dos::Handle h = 0;
       return t.machine->create("C:\\NODIR\\NEW.MSG", 0, h);
     },
     dos::kPathNotFound, "create", "C:\\NODIR\\NEW.MSG", "NEW.MSG"},
    {"CreateOverAReadOnlyFile",
     [](Contract& t) {
       dos::Handle h = 0;
       return t.machine->create("C:\\RO.MSG", 0, h);
     },
     dos::kAccessDenied, "create", "C:\\RO.MSG", "ro.msg"},
    {"CreateNewOverATakenName",
     [](Contract& t) {
       dos::Handle h = 0;
       return t.machine->create_new("C:\\TAKEN.MSG", 0, h);
     },
     dos::kFileExists, "create", "C:\\TAKEN.MSG", "taken.msg"},
    {"OpenAMissingFile",
     [](Contract& t) {
       dos::Handle h = 0;
       return t.machine->open("C:\\NONE.MSG", dos::kRead, h);
     },
     dos::kFileNotFound, "open", "C:\\NONE.MSG", "NONE.MSG"},
    {"OpenAReadOnlyFileForWriting",
     [](Contract& t) {
       dos::Handle h = 0;
       return t.machine->open("C:\\RO.MSG", dos::kWrite, h);
     },
     dos::kAccessDenied, "open", "C:\\RO.MSG", "ro.msg"},
    {"CloseThatCannotPublish",
     [](Contract& t) {
       const dos::Handle h = t.Made("D:\\LATE.MSG", "mine");
       t.drives.Write("d/LATE.MSG", "theirs");
       return t.machine->close(h);
     },
     dos::kAccessDenied, "close", "D:\\LATE.MSG", "LATE.MSG"},
    {"DiscardABadHandle", [](Contract& t) { return t.machine->discard(99); }, dos::kInvalidHandle,
     "close", "", ""},
    {"ReadOnAWriteOnlyHandle",
     [](Contract& t) {
       const dos::Handle h = OpenIn(t, "d/w.msg", "D:\\W.MSG", dos::kWrite);
       char buffer[4];
       size_t done = 0;
       return t.machine->read(h, buffer, sizeof buffer, done);
     },
     dos::kAccessDenied, "read", "D:\\W.MSG", "w.msg"},
    {"WriteOnAReadOnlyHandle",
     [](Contract& t) {
       const dos::Handle h = OpenIn(t, "d/r.msg", "D:\\R.MSG", dos::kRead);
       size_t done = 0;
       return t.machine->write(h, "x", 1, done);
     },
     dos::kAccessDenied, "write to", "D:\\R.MSG", "r.msg"},
    {"SeekBeforeTheStart",
     [](Contract& t) {
       const dos::Handle h = OpenIn(t, "d/r.msg", "D:\\R.MSG", dos::kRead);
       uint32_t position = 0;
       return t.machine->seek(h, -1, dos::kFromStart, position);
     },
     dos::kInvalidFunction, "seek in", "D:\\R.MSG", "r.msg"},
    {"RemoveAMissingFile", [](Contract& t) { return t.machine->remove("C:\\NONE.MSG"); },
     dos::kFileNotFound, "delete", "C:\\NONE.MSG", "NONE.MSG"},
    {"RemoveAReadOnlyFile", [](Contract& t) { return t.machine->remove("C:\\RO.MSG"); },
     dos::kAccessDenied, "delete", "C:\\RO.MSG", "ro.msg"},
    {"RenameOntoATakenName",
     [](Contract& t) { return t.machine->rename("C:\\FILE.MSG", "C:\\TAKEN.MSG"); },
     dos::kAccessDenied, "rename", "C:\\FILE.MSG", "file.msg", "C:\\TAKEN.MSG"},
    {"RenameAMissingFile",
     [](Contract& t) { return t.machine->rename("C:\\NONE.MSG", "C:\\NEW.MSG"); },
     dos::kFileNotFound, "rename", "C:\\NONE.MSG", "NONE.MSG", "C:\\NEW.MSG"},
    {"FindFirstInAMissingFolder",
     [](Contract& t) {
       dos::FindArea area;
       return t.machine->find_first("C:\\NODIR\\*.*", 0, area);
     },
     dos::kPathNotFound, "look for", "C:\\NODIR\\*.*", "*.*"},
    {"FindNextAtTheEnd",
     [](Contract& t) {
       dos::FindArea area;
       EXPECT_TRUE(t.machine->find_first("C:\\FILE.MSG", 0, area).ok());
       return t.machine->find_next(area);
     },
     dos::kNoMoreFiles, "look further for", "C:\\FILE.MSG", "file.msg"},
    {"GetFileTimeOfABadHandle",
     [](Contract& t) {
       uint16_t time = 0;
       uint16_t date = 0;
       return t.machine->get_file_time(99, time, date);
     },
     dos::kInvalidHandle, "read the date of", "", ""},
    {"SetFileTimeOfWordsWithNoDate",
     [](Contract& t) {
       const dos::Handle h = OpenIn(t, "d/r.msg", "D:\\R.MSG", dos::kReadWrite);
       return t.machine->set_file_time(h, 0, 0);
     },
     dos::kInvalidFunction, "set the date of", "D:\\R.MSG", "r.msg"},
    {"CommitThatCannotPublish",
     [](Contract& t) {
       const dos::Handle h = t.Made("D:\\LATE.MSG", "mine");
       t.drives.Write("d/LATE.MSG", "theirs");
       return t.machine->commit(h);
     },
     dos::kAccessDenied, "write out", "D:\\LATE.MSG", "LATE.MSG"},
    {"CommitCopyThatCannotPublish",
     [](Contract& t) {
       const dos::Handle source = t.Open("C:\\FILE.MSG", dos::kRead);
       const dos::Handle copy = t.Made("D:\\LATE.MSG", "a file");
       t.drives.Write("d/LATE.MSG", "theirs");
       return t.machine->commit_copy(copy, source);
     },
     dos::kAccessDenied, "write out", "D:\\LATE.MSG", "LATE.MSG"},
    {"FileIdentityOfABadHandle",
     [](Contract& t) {
       dos::FileIdentity identity;
       return t.machine->file_identity(99, identity);
     },
     dos::kInvalidHandle, "identify", "", ""},
    {"SameFileInAMissingFolder",
     [](Contract& t) {
       bool same = false;
       return t.machine->same_file("C:\\NODIR\\FILE.MSG", dos::FileIdentity{}, same);
     },
     dos::kPathNotFound, "check", "C:\\NODIR\\FILE.MSG", "FILE.MSG"},
    {"DeletableOfAReadOnlyFile", [](Contract& t) { return t.machine->deletable("C:\\RO.MSG"); },
     dos::kAccessDenied, "delete", "C:\\RO.MSG", "ro.msg"},
    {"DeletableOfAMissingFile", [](Contract& t) { return t.machine->deletable("C:\\NONE.MSG"); },
     dos::kFileNotFound, "delete", "C:\\NONE.MSG", "NONE.MSG"},
    {"SameFolderOfAMissingFolder",
     [](Contract& t) {
       bool same = false;
       return t.machine->same_folder("C:\\", "C:\\NODIR", same);
     },
     dos::kPathNotFound, "compare", "C:\\", "", "C:\\NODIR"},
    {"SameFolderOfAFile",
     [](Contract& t) {
       bool same = false;
       return t.machine->same_folder("C:\\FILE.MSG", "C:\\", same);
     },
     dos::kPathNotFound, "compare", "C:\\FILE.MSG", "file.msg", "C:\\"},
    {"HoldAFile", [](Contract& t) { return t.machine->hold_folder("C:\\FILE.MSG"); },
     dos::kPathNotFound, "hold", "C:\\FILE.MSG", "file.msg"},
    {"HoldAFolderAnotherHolds",
     [](Contract& t) {
       t.drives.MakeDir("c/in");
       auto other = t.drives.Machine(t.drives.Path("c"));
       EXPECT_TRUE(other->hold_folder("C:\\IN").ok());
       return t.machine->hold_folder("C:\\IN");
     },
     dos::kAccessDenied, "hold", "C:\\IN", "in"},
    {"ExecAMissingProgram", [](Contract& t) { return t.machine->exec("C:\\NONE.EXE", ""); },
     dos::kFileNotFound, "run", "C:\\NONE.EXE", "NONE.EXE"},
};

INSTANTIATE_TEST_SUITE_P(Calls, FailureRecord, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           return std::string(row.param.name);
                         });

// The records of delivered copies are looked up in the source's folder.
TEST_F(Contract, DeliveredBeforeInAMissingFolderNamesItsCall) {
  bool delivered = true;
  EXPECT_EQ(machine->delivered_before("C:\\NODIR\\SRC.MSG", delivered).code, dos::kPathNotFound);
  const dos::Cause cause = machine->last_failure();
  EXPECT_EQ(cause.doing, "check");
  EXPECT_EQ(cause.dos_path, "C:\\NODIR\\SRC.MSG");
  EXPECT_TRUE(EndsWithAnyCase(cause.host_path, "SRC.MSG")) << cause.host_path;
}

// A call that works on a file anew clears the record; close and delete,
// which clean up after a failure, keep it; while kept, nothing replaces it.
TEST_F(Contract, TheRecordIsClearedByANewCallAndKeptByTheCleanUp) {
  drives.Write("c/a.msg", "a");
  dos::Handle h = 0;
  ASSERT_FALSE(machine->open("C:\\NONE.MSG", dos::kRead, h).ok());
  ASSERT_EQ(machine->last_failure().dos_path, "C:\\NONE.MSG");
  h = Open("C:\\A.MSG", dos::kRead);
  EXPECT_TRUE(machine->last_failure().empty());
  ASSERT_TRUE(machine->close(h).ok());

  ASSERT_FALSE(machine->open("C:\\NONE.MSG", dos::kRead, h).ok());
  const dos::Handle made = Made("D:\\GONE.MSG", "x");
  ASSERT_FALSE(machine->open("C:\\NONE.MSG", dos::kRead, h).ok());
  ASSERT_TRUE(machine->discard(made).ok());
  EXPECT_EQ(machine->last_failure().dos_path, "C:\\NONE.MSG") << "kept by a close";
  ASSERT_TRUE(machine->remove("C:\\A.MSG").ok());
  EXPECT_EQ(machine->last_failure().dos_path, "C:\\NONE.MSG") << "kept by a delete";

  machine->keep_failure(true);
  EXPECT_FALSE(machine->remove("C:\\NONE.MSG").ok());
  EXPECT_FALSE(machine->open("C:\\OTHER.MSG", dos::kRead, h).ok());
  EXPECT_EQ(machine->last_failure().dos_path, "C:\\NONE.MSG") << "kept while kept";
  machine->keep_failure(false);
  EXPECT_FALSE(machine->open("C:\\OTHER.MSG", dos::kRead, h).ok());
  EXPECT_EQ(machine->last_failure().dos_path, "C:\\OTHER.MSG");
}

// A record written over by the next failure keeps nothing of the one
// before: no second path of a rename, no host path of another file, no
// reason of another cause.
TEST_F(Contract, ARecordWrittenOverKeepsNothingOfTheOneBefore) {
  drives.Write("c/file.msg", "a file");
  drives.Write("c/taken.msg", "taken");
  ASSERT_FALSE(machine->rename("C:\\FILE.MSG", "C:\\TAKEN.MSG").ok());
  const dos::Cause renamed = machine->last_failure();
  ASSERT_FALSE(renamed.host_to.empty());
  dos::Handle h = 0;
  ASSERT_EQ(machine->open("C:\\NONE.MSG", dos::kRead, h).code, dos::kFileNotFound);
  const dos::Cause opened = machine->last_failure();
  EXPECT_EQ(opened.doing, "open");
  EXPECT_EQ(opened.dos_path, "C:\\NONE.MSG");
  EXPECT_TRUE(EndsWithAnyCase(opened.host_path, "NONE.MSG")) << opened.host_path;
  EXPECT_EQ(opened.dos_to, "");
  EXPECT_EQ(opened.host_to, "");
  EXPECT_NE(opened.reason, renamed.reason);
  // A bad handle names no file, whatever the record named before.
  ASSERT_FALSE(machine->close(99).ok());
  const dos::Cause closed = machine->last_failure();
  EXPECT_EQ(closed.doing, "close");
  EXPECT_EQ(closed.dos_path, "");
  EXPECT_EQ(closed.host_path, "");
}

}  // namespace
}  // namespace contract
