// The file services on Windows: renames that never replace, the read-only
// attribute, share modes that keep a file another process writes or holds
// from being moved or deleted, files born whole, and the errors.
#include "dos/win/win_fixture.h"

#include <vector>

namespace tw_test {
namespace {

using WinFiles = WinMachineTest;

TEST_F(WinFiles, ReadOnlyIsTheFilesOwnAttribute) {
  drives.Write("c/ro.dat", "kept");
  SetReadOnly(drives.Path("c/ro.dat"), true);
  dos::Handle h = 0;
  EXPECT_EQ(machine->open("C:\\RO.DAT", dos::kWrite, h).code, dos::kAccessDenied);
  EXPECT_EQ(machine->open("C:\\RO.DAT", dos::kReadWrite, h).code, dos::kAccessDenied);
  // Create would empty an existing file, so the attribute has to stop it just as it stops the two
  // opens for writing.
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
  // The attribute must be on the finished file, even though the write through the creating handle
  // went through.
  EXPECT_NE(GetFileAttributesW(Utf16(drives.Path("c/MADE.DAT")).c_str()) & FILE_ATTRIBUTE_READONLY,
            0u);
}

TEST_F(WinFiles, AFileAnotherProcessWritesIsASharingViolation) {
  drives.Write("c/busy.msg", "half");
  // This writer shares everything, so its own share mode refuses nobody. The refusal has to come
  // from what the machine's open is willing to share with a writer.
  HeldOpen writer(drives.Path("c/busy.msg"), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(writer.ok());
  dos::Handle h = 0;
  const dos::Status opened = machine->open("C:\\BUSY.MSG", dos::kRead, h);
  // The sharing violation arrives here as a critical error, not as the plain kAccessDenied that
  // MapWin32 gives for the same Win32 code.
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
  // Leaving the block closed the reader's handle. The same delete now works, which shows that the
  // handle alone stood in its way.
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
  // One entry means that the body is stored once and that MAIL.MSG does not exist on the host as
  // an empty placeholder.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with(".tarnwick-")) << names[0];
  EXPECT_NE(GetFileAttributesW(Utf16(drives.Path("c/" + names[0])).c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
  // The program sees it from its create.
  dos::FindArea area;
  // The search must find the DOS name while the host has only the hidden one, and must count the 8
  // bytes written so far.
  ASSERT_TRUE(machine->find_first("C:\\MAIL.MSG", 0, area).ok());
  EXPECT_EQ(area.size, 8u);
  ASSERT_TRUE(machine->close(h).ok());
  // Close is the step that publishes: the hidden name is gone and the real one has taken its
  // place.
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"MAIL.MSG"});
  EXPECT_EQ(drives.Read("c/MAIL.MSG"), "part one");
  // The hidden attribute must not travel along with the body. A missing file would fail here too,
  // since GetFileAttributesW then returns a value with all bits set.
  EXPECT_EQ(GetFileAttributesW(Utf16(drives.Path("c/MAIL.MSG")).c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
}

TEST_F(WinFiles, PublishingNeverReplacesANameTakenMeanwhile) {
  dos::Handle h = 0;
  ASSERT_TRUE(machine->create("C:\\LATE.MSG", 0, h).ok());
  size_t done = 0;
  ASSERT_TRUE(machine->write(h, "ours", 4, done).ok());
  // The other file must appear between create and close: LATE.MSG was free at the create, and our
  // body is already stored under its hidden name.
  drives.Write("c/late.msg", "theirs");
  // The name is claimed only at the close, so the clash is reported by close and not by create or
  // write. A caller that ignores this status would miss the loss of its file.
  const dos::Status closed = machine->close(h);
  EXPECT_EQ(closed.code, dos::kAccessDenied);
  EXPECT_EQ(machine->extended_error(), dos::kExtFileExists);
  EXPECT_EQ(drives.Read("c/late.msg"), "theirs");
  // The unpublished body is removed as well, so a failed close leaves no hidden file behind.
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"late.msg"});
}

TEST_F(WinFiles, LeftoversOfAGoneRunAreSweptAway) {
  // A run that is gone: a process id that cannot be running now.
  drives.Write("c/.tarnwick-4000000000.1-7.tmp", "torn");
  drives.Write("c/keep.msg", "keep");
  dos::Handle h = 0;
  // The machine was built by the fixture before the leftover was written, so the sweep has to
  // happen during this create or the close after it.
  ASSERT_TRUE(machine->create("C:\\NEW.MSG", 0, h).ok());
  ASSERT_TRUE(machine->close(h).ok());
  // NEW.MSG is missing from the list because nothing was written to it. The ordinary file must
  // survive the sweep.
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"keep.msg"});
}

TEST_F(WinFiles, NamesWithoutADosFormAreToldByTheirHostPaths) {
  drives.Write("c/a.b.c", "");
  drives.Write("c/.hidden", "");
  drives.Write("c/fine.msg", "");
  const std::vector<std::string> names = machine->names_without_form("C:\\");
  // Only a.b.c is told. The name .hidden has no DOS form either but is left out, and fine.msg has
  // one.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with("\\a.b.c")) << names[0];
}

}  // namespace
}  // namespace tw_test
