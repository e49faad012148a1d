// The file services on Windows: renames that never replace, the read-only
// attribute, share modes that keep a file another process writes or holds
// from being moved or deleted, files born whole, and the errors.
#include "dos/win/win_fixture.h"

#include <vector>

namespace tw_test {
namespace {

using WinFiles = WinMachineTest;

TEST_F(WinFiles, RenameNeverReplacesWhateverTheCase) {
  drives.Write("c/a.msg", "source");
  drives.Write("c/b.msg", "taken");
  drives.Write("c/Taken.Msg", "taken too");
  EXPECT_EQ(machine->rename("C:\\A.MSG", "C:\\B.MSG").code, dos::kAccessDenied);
  EXPECT_EQ(machine->rename("C:\\A.MSG", "C:\\TAKEN.MSG").code, dos::kAccessDenied);
  EXPECT_EQ(drives.Read("c/a.msg"), "source");
  EXPECT_EQ(drives.Read("c/b.msg"), "taken");
  EXPECT_EQ(drives.Read("c/Taken.Msg"), "taken too");
  ASSERT_TRUE(machine->rename("C:\\A.MSG", "C:\\new.msg").ok());
  EXPECT_EQ(drives.List("c"), (std::vector<std::string>{"NEW.MSG", "Taken.Msg", "b.msg"}));
}

// A file published at its close whose name another process took meanwhile:
// nothing is replaced, and the record names the file, not an empty cause.
TEST_F(WinFiles, ACloseThatCannotPublishNamesItsFile) {
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("D:\\LATE.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "mine", 4, done).ok());
  drives.Write("d/LATE.MSG", "theirs");
  EXPECT_EQ(machine->close(h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->last_failure().doing, "close");
  EXPECT_EQ(machine->last_failure().dos_path, "D:\\LATE.MSG");
  EXPECT_EQ(drives.Read("d/LATE.MSG"), "theirs");
}

TEST_F(WinFiles, TwoLettersAreTwoDrivesEvenOnOneVolume) {
  drives.Write("c/a.msg", "source");
  EXPECT_EQ(machine->rename("C:\\A.MSG", "D:\\A.MSG").code, dos::kNotSameDevice);
  EXPECT_TRUE(drives.Exists("c/a.msg"));
  EXPECT_FALSE(drives.Exists("d/A.MSG"));
}

TEST_F(WinFiles, ReadOnlyIsTheFilesOwnAttribute) {
  drives.Write("c/ro.dat", "kept");
  SetReadOnly(drives.Path("c/ro.dat"), true);
  dos::Handle h = 0;
  EXPECT_EQ(machine->open("C:\\RO.DAT", dos::kWrite, h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->open("C:\\RO.DAT", dos::kReadWrite, h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->create("C:\\RO.DAT", 0, h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->remove("C:\\RO.DAT").code, dos::kAccessDenied);
  dos::FindArea area;
  ASSERT_TRUE(machine->find_first("C:\\RO.DAT", 0, area).ok());
  EXPECT_TRUE(area.attribute & dos::kAttrReadOnly);
  EXPECT_EQ(ReadThrough("C:\\RO.DAT"), "kept");

  // A file made read-only still writes through the handle that made it.
  ASSERT_TRUE(machine->create("C:\\MADE.DAT", dos::kAttrReadOnly, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "abc", 3, done).ok());
  EXPECT_EQ(done, 3u);
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(drives.Read("c/MADE.DAT"), "abc");
  EXPECT_NE(GetFileAttributesW(Utf16(drives.Path("c/MADE.DAT")).c_str()) & FILE_ATTRIBUTE_READONLY,
            0u);
}

TEST_F(WinFiles, AFileAnotherProcessWritesIsASharingViolation) {
  drives.Write("c/busy.msg", "half");
  HeldOpen writer(drives.Path("c/busy.msg"), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(writer.ok());
  dos::Handle h = 0;
  const dos::Status opened = machine->open("C:\\BUSY.MSG", dos::kRead, h);
  EXPECT_TRUE(opened.critical);
  EXPECT_EQ(machine->extended_error(), dos::kExtSharingViolation);
  const dos::Status moved = machine->rename("C:\\BUSY.MSG", "C:\\MOVED.MSG");
  EXPECT_TRUE(moved.critical);
  EXPECT_EQ(machine->extended_error(), dos::kExtSharingViolation);
  EXPECT_TRUE(drives.Exists("c/busy.msg"));
  EXPECT_FALSE(drives.Exists("c/MOVED.MSG"));
}

TEST_F(WinFiles, AFileAnotherProcessHoldsOpenIsNotDeleted) {
  drives.Write("c/read.msg", "mail");
  {
    // Even a reader that lets others delete keeps it: the delete shares
    // nothing.
    HeldOpen reader(drives.Path("c/read.msg"), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(reader.ok());
    const dos::Status removed = machine->remove("C:\\READ.MSG");
    EXPECT_FALSE(removed.ok());
    EXPECT_EQ(machine->extended_error(), dos::kExtSharingViolation);
    EXPECT_TRUE(drives.Exists("c/read.msg"));
  }
  EXPECT_TRUE(machine->remove("C:\\READ.MSG").ok());
  EXPECT_FALSE(drives.Exists("c/read.msg"));
}

TEST_F(WinFiles, NewFilesAreBornUnderAHiddenNameAndPublishedWhole) {
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("C:\\MAIL.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "part one", 8, done).ok());
  // Not under its name yet; its body hides under a name without a DOS form.
  std::vector<std::string> names = drives.List("c");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with(".tarnwick-")) << names[0];
  EXPECT_NE(GetFileAttributesW(Utf16(drives.Path("c/" + names[0])).c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
  // The program sees it from its create.
  dos::FindArea area;
  ASSERT_TRUE(machine->find_first("C:\\MAIL.MSG", 0, area).ok());
  EXPECT_EQ(area.size, 8u);
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"MAIL.MSG"});
  EXPECT_EQ(drives.Read("c/MAIL.MSG"), "part one");
  EXPECT_EQ(GetFileAttributesW(Utf16(drives.Path("c/MAIL.MSG")).c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
}

TEST_F(WinFiles, AnEmptyFileCreatedAndDeletedNeverReachesTheDisk) {
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("C:\\PROBE.MSG", 0, h).ok());
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_TRUE(drives.List("c").empty());
  ASSERT_TRUE(machine->remove("C:\\PROBE.MSG").ok());
  EXPECT_TRUE(drives.List("c").empty());
}

TEST_F(WinFiles, PublishingNeverReplacesANameTakenMeanwhile) {
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("C:\\LATE.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "ours", 4, done).ok());
  drives.Write("c/late.msg", "theirs");
  const dos::Status closed = machine->close(h);
  EXPECT_EQ(closed.code, dos::kAccessDenied);
  EXPECT_EQ(machine->extended_error(), dos::kExtFileExists);
  EXPECT_EQ(drives.Read("c/late.msg"), "theirs");
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"late.msg"});
}

TEST_F(WinFiles, LeftoversOfAGoneRunAreSweptAway) {
  // A run that is gone: a process id that cannot be running now.
  drives.Write("c/.tarnwick-4000000000.1-7.tmp", "torn");
  drives.Write("c/keep.msg", "keep");
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("C:\\NEW.MSG", 0, h).ok());
  ASSERT_TRUE(machine->close(h).ok());
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"keep.msg"});
}

TEST_F(WinFiles, ErrorsAreTheDosCodes) {
  dos::Handle h = 0;
  EXPECT_EQ(machine->open("C:\\NONE.MSG", dos::kRead, h).code, dos::kFileNotFound);
  EXPECT_EQ(machine->open("C:\\NODIR\\NONE.MSG", dos::kRead, h).code, dos::kPathNotFound);
  EXPECT_EQ(machine->open("C:\\NONE.MSG", 3, h).code, dos::kInvalidAccessCode);
  EXPECT_EQ(machine->remove("C:\\NONE.MSG").code, dos::kFileNotFound);
  EXPECT_EQ(machine->rename("C:\\NONE.MSG", "C:\\OTHER.MSG").code, dos::kFileNotFound);
  EXPECT_EQ(machine->close(77).code, dos::kInvalidHandle);
  drives.MakeDir("c/sub");
  EXPECT_EQ(machine->open("C:\\SUB", dos::kRead, h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->remove("C:\\SUB").code, dos::kAccessDenied);
  EXPECT_EQ(machine->create("C:\\SUB", 0, h).code, dos::kAccessDenied);
}

TEST_F(WinFiles, AFailureIsRecordedWithTheHostPathAndWindowsOwnWords) {
  dos::Handle h = 0;
  ASSERT_FALSE(machine->open("C:\\NODIR\\NONE.MSG", dos::kRead, h).ok());
  const dos::Cause cause = machine->last_failure();
  EXPECT_EQ(cause.doing, "open");
  EXPECT_EQ(cause.dos_path, "C:\\NODIR\\NONE.MSG");
  EXPECT_TRUE(cause.host_path.ends_with("\\NODIR\\NONE.MSG")) << cause.host_path;
  EXPECT_FALSE(cause.reason.empty());
  // A call that works on a file anew clears it.
  drives.Write("c/a.msg", "a");
  ASSERT_TRUE(machine->open("C:\\A.MSG", dos::kRead, h).ok());
  EXPECT_TRUE(machine->last_failure().empty());
  machine->close(h);
}

TEST_F(WinFiles, NamesWithoutADosFormAreToldByTheirHostPaths) {
  drives.Write("c/a.b.c", "");
  drives.Write("c/.hidden", "");
  drives.Write("c/fine.msg", "");
  const std::vector<std::string> names = machine->names_without_form("C:\\");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with("\\a.b.c")) << names[0];
}

TEST_F(WinFiles, AFolderHeldByOneRunIsRefusedToAnother) {
  ASSERT_TRUE(machine->hold_folder("C:\\").ok());
  auto second = MakeWinDos(drives.Setup(drives.Path("c")));
  const dos::Status held = second->hold_folder("C:\\");
  EXPECT_EQ(held.code, dos::kAccessDenied);
  EXPECT_EQ(second->extended_error(), dos::kExtLockViolation);
  EXPECT_TRUE(second->hold_folder("D:\\").ok());
}

TEST_F(WinFiles, SameFolderSeesTwoLettersOnOneFolder) {
  drives.MapTo('E', drives.Path("c"));
  auto both = MakeWinDos(drives.Setup(drives.Path("c")));
  bool same = false;
  ASSERT_TRUE(both->same_folder("C:\\", "E:\\", same).ok());
  EXPECT_TRUE(same);
  ASSERT_TRUE(both->same_folder("C:\\", "D:\\", same).ok());
  EXPECT_FALSE(same);
}

}  // namespace
}  // namespace tw_test
