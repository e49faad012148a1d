/*
 * Checks how a typed name becomes a full upper-case path or is refused with an error number, using
 * a fake system with two drives and no disk. A table of names runs through the plain completion
 * and then twice through a memo, which must give the same answers. Further tests cover refused
 * bytes, the length limit and the current directory, and change the fake's drives between calls to
 * show that a kept answer is dropped once it no longer holds. The last test goes through the file
 * layer, where a refusal becomes a raised error.
 */
#include "files/path_completion.h"

#include <gtest/gtest.h>

#include <map>

#include "dos/testing/null_dos.h"
#include "fail/errors.h"
#include "files/file_layer.h"
#include "support/raised.h"

namespace {

// Drives C: (current, directory \SPOOL) and D: (at its root); no other.
class DrivesDos : public dos::NullDos {
 public:
  // Counts from 0, so 2 is C:. The two calls below count from 1, with 3 for C: and 0 for the
  // current drive.
  uint8_t current_drive() override { return 2; }
  dos::FreeSpace free_space(uint8_t drive) override {
    if (drive == 0) drive = 3;
    // The empty result stands for a drive that does not exist. The unreadable flag plays no part
    // here, so a drive can exist while its directory cannot be read.
    if (dirs.count(drive) == 0) return {};
    return {1, 100, 512, 1000};
  }
  dos::Status current_directory(uint8_t drive, std::string& dir) override {
    if (drive == 0) drive = 3;
    if (unreadable) return dos::Status::Fail(dos::kInvalidDrive);
    auto it = dirs.find(drive);
    if (it == dirs.end()) return dos::Status::Fail(dos::kInvalidDrive);
    dir = it->second;
    return dos::Status::Ok();
  }
  // Keyed by drive number counted from 1. Directories are held without drive or leading backslash,
  // and an empty string is the root. Tests change the map to move a directory or remove a drive.
  std::map<uint8_t, std::string> dirs{{3, "SPOOL"}, {4, ""}};
  bool unreadable = false;
};

struct Case {
  const char* name;
  const char* completed;  // nullptr: refused
  uint8_t error = 0;
  bool wildcard = false;
};

class PathCompletion : public ::testing::TestWithParam<Case> {};

TEST_P(PathCompletion, Completes) {
  DrivesDos m;
  const Case& c = GetParam();
  const files::Completed r = files::Complete(m, c.name);
  if (c.completed == nullptr) {
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.path.empty());
  } else {
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.path, c.completed);
    EXPECT_EQ(r.wildcard, c.wildcard);
  }
  // Through a memo, asked twice (the second answer may be a kept one): the
  // same as the plain completion.
  files::CompletionMemo memo;
  for (int i = 0; i < 2; ++i) {
    const files::Completed k = memo.Complete(m, c.name);
    EXPECT_EQ(k.path, r.path) << i;
    EXPECT_EQ(k.error, r.error) << i;
    EXPECT_EQ(k.wildcard, r.wildcard) << i;
  }
}

constexpr uint8_t k64 = fail::kBadFileName;
constexpr uint8_t k68 = fail::kDeviceUnavailable;

// A ninth character without a dot gets one inserted, and an extension keeps three: LONGFILENAME
// becomes LONGFILE.NAM. In LONGFILENAME.TXT the typed dot would be the second, so it is refused.
// ".." takes away one component, even an empty one (C:\A\\..\B gives C:\A\B), and is refused at
// the root. Slashes stay as typed, and bytes from 80h up are not upper-cased. The wildcard flag
// looks at the last component alone, so C:\*\X leaves it false.
INSTANTIATE_TEST_SUITE_P(
    Names, PathCompletion,
    ::testing::Values(
        Case{"abc.txt", "C:\\SPOOL\\ABC.TXT"}, Case{"C:\\A\\..\\B\\.\\F.TXT", "C:\\B\\F.TXT"},
        Case{"LONGFILENAME", "C:\\SPOOL\\LONGFILE.NAM"}, Case{"A.TEXT", "C:\\SPOOL\\A.TEX"},
        Case{"alexander", "C:\\SPOOL\\ALEXANDE.R"},
        Case{"ABCDEFGHIJKLMNO", "C:\\SPOOL\\ABCDEFGH.IJK"}, Case{"LONGFILENAME.TXT", nullptr, k64},
        Case{"X+Y.TXT", nullptr, k64}, Case{"C:\\..\\X", nullptr, k64}, Case{"Q:X", nullptr, k68},
        Case{"1:X", nullptr, k68}, Case{"d:x", "D:\\X"}, Case{"d:\\spool\\in", "D:\\SPOOL\\IN"},
        Case{"D:..\\X", nullptr, k64}, Case{"..\\X", "C:\\X"}, Case{"..\\..\\X", nullptr, k64},
        Case{"c:/a/b", "C:/A/B"}, Case{"\\A/b", "C:\\A/B"}, Case{"C:\\A\\\\B", "C:\\A\\\\B"},
        Case{"C:\\A\\", "C:\\A\\"}, Case{"C:\\A\\\\..\\B", "C:\\A\\B"}, Case{"C:", "C:\\SPOOL\\"},
        Case{"C:\\SPOOL\\.\\.\\X", "C:\\SPOOL\\X"}, Case{"C:\\X\\.", "C:\\X\\"},
        Case{".HIDDEN", nullptr, k64}, Case{"A..B", nullptr, k64}, Case{"A.B.C", nullptr, k64},
        Case{"...", nullptr, k64}, Case{"..X", nullptr, k64},
        Case{"*.MSG", "C:\\SPOOL\\*.MSG", 0, true},
        Case{"C:\\IN\\0000????.*", "C:\\IN\\0000????.*", 0, true},
        Case{"C:\\*\\X", "C:\\*\\X", 0, false}, Case{"C:\\*\\..\\X", "C:\\X", 0, false},
        Case{"a b", "C:\\SPOOL\\A B"}, Case{"\x81\xe9x.y", "C:\\SPOOL\\\x81\xe9X.Y"},
        Case{"\x7f", "C:\\SPOOL\\\x7f"}, Case{"A\x1f", nullptr, k64},
        Case{"C:\\A\tB", nullptr, k64}));

TEST(PathCompletionRefused, EveryRefusedByte) {
  DrivesDos m;
  for (char c : std::string("\"+,:;<=>[]|")) {
    EXPECT_EQ(files::Complete(m, std::string("AB") + c + "C").error, k64) << c;
  }
  for (int c = 1; c < 0x20; ++c) {
    EXPECT_EQ(files::Complete(m, std::string("A") + static_cast<char>(c)).error, k64) << c;
  }
  // The explicit length keeps the zero byte in the name; without it the string would end at "A",
  // which is a good name.
  EXPECT_EQ(files::Complete(m, std::string("A\0B", 3)).error, k64);
}

TEST(PathCompletionLength, LimitOf128TestedAfterEveryCharacter) {
  DrivesDos m;
  std::string dirs = "C:\\";
  for (int i = 0; i < 13; ++i) dirs += "ABCDEFGH\\";
  const std::string exact = dirs + "ABCDEFGH";  // 3 + 117 + 8 = 128
  ASSERT_EQ(exact.size(), 128u);
  EXPECT_EQ(files::Complete(m, exact).path, exact);
  EXPECT_EQ(files::Complete(m, exact + "X").error, k64);  // the inserted dot is the 129th
  // 120 characters of directories and 10 of name make 130. In the next case the extension is cut
  // to EFG, which gives 120 + 8 = 128 and just fits.
  EXPECT_EQ(files::Complete(m, dirs + "ABCDEFG.IJ").error, k64);
  // Characters dropped from an extension are not stored and do not count.
  EXPECT_EQ(files::Complete(m, dirs + "ABCD.EFGHIJ").path, dirs + "ABCD.EFG");
  // Too long once is too long, whatever ".." takes away later.
  EXPECT_EQ(files::Complete(m, dirs + "ABCDEFGH\\..\\X").error, k64);
  // The current directory counts as well.
  m.dirs[3] = std::string(120, 'D');
  // "C:\" is 3, the directory 120, its backslash 1 and the name 4, together 128; a fifth letter
  // makes 129.
  EXPECT_EQ(files::Complete(m, "ABCD").error, 0);
  EXPECT_EQ(files::Complete(m, "ABCDE").error, k64);
}

TEST(PathCompletionDirectory, DeepCurrentDirectoryAndUnreadable) {
  DrivesDos m;
  m.dirs[3] = "SPOOL\\IN";
  EXPECT_EQ(files::Complete(m, "..\\OUT\\x").path, "C:\\SPOOL\\OUT\\X");
  EXPECT_EQ(files::Complete(m, "\\x").path, "C:\\X");  // from the root: no directory read
  m.unreadable = true;
  // A relative name needs the current directory, so the failed read refuses it as 68.
  EXPECT_EQ(files::Complete(m, "x").error, k68);
  EXPECT_EQ(files::Complete(m, "\\x").path, "C:\\X");
}

// A kept completion never outlives what it depends on: a drive that has
// gone is refused, a relative name follows the current directory, and a
// name that has left the memo is completed afresh.
TEST(PathCompletionMemo, FollowsTheDriveAndTheCurrentDirectory) {
  DrivesDos m;
  files::CompletionMemo memo;
  EXPECT_EQ(memo.Complete(m, "D:\\in\\a.msg").path, "D:\\IN\\A.MSG");
  EXPECT_EQ(memo.Complete(m, "d:\\IN\\A.MSG").path, "D:\\IN\\A.MSG");
  EXPECT_EQ(memo.Complete(m, "a.msg").path, "C:\\SPOOL\\A.MSG");
  EXPECT_EQ(memo.Complete(m, "D:a.msg").path, "D:\\A.MSG");
  // Both directories change while the memo already holds answers for these same names; an answer
  // kept by name alone would still point to SPOOL.
  m.dirs[3] = "OUT";
  m.dirs[4] = "IN";
  EXPECT_EQ(memo.Complete(m, "a.msg").path, "C:\\OUT\\A.MSG");
  EXPECT_EQ(memo.Complete(m, "D:a.msg").path, "D:\\IN\\A.MSG");
  // The name asked next is absolute and was completed before, so it can be refused only if the
  // drive is looked up again.
  m.dirs.erase(4);
  EXPECT_EQ(memo.Complete(m, "D:\\in\\a.msg").error, k68);
  m.dirs[4] = "";
  // Six names, a to f, are asked in turn and a to d come round again. Whether a name was kept or
  // pushed out, the answer must equal the plain completion.
  for (int i = 0; i < 10; ++i) {
    const std::string name = "D:\\" + std::string(1, static_cast<char>('a' + i % 6));
    EXPECT_EQ(memo.Complete(m, name).path, files::Complete(m, name).path) << name;
  }
}

TEST(PathCompletionLayer, CompletePathRaisesAtTheCallersPlace) {
  DrivesDos m;
  files::FileLayer layer(m);
  bool wildcard = false;
  EXPECT_EQ(layer.CompletePath("in\\*.msg", &wildcard), "C:\\SPOOL\\IN\\*.MSG");
  EXPECT_TRUE(wildcard);
  // The expected place is the line directly below, so the call must stay there, with nothing put
  // in between.
  const uint32_t line = fail::Where::current().line() + 1;
  const std::optional<fail::Raised> stop = tw_test::RaisedBy([&] { layer.CompletePath("Q:X"); });
  // Stops here if nothing was raised, because the checks below read through the optional.
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->reason, fail::ErrorCode(68));
  EXPECT_EQ(stop->where.line(), line);
}

}  // namespace
