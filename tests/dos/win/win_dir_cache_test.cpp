// The Windows machine's folder listings on a real folder: read once for
// many lookups, kept across the machine's own changes, and read again when
// another process's change moves the folder's last-write time.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "dos/win/win_dir_cache.h"
#include "support/temp_drives.h"
#include "support/utf16.h"

namespace {

using dos::win::DirCache;

std::string N(const char* prefix, int i, const char* suffix) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d%s", prefix, i, suffix);
  return buf;
}

// Lets the folder's time move on from the last change: the host's clock
// has ticks of several milliseconds, and two changes within one leave the
// time as it was.
void Age() { Sleep(30); }

TEST(WinDirCache, AListingFollowsTheFolderByItsLastWriteTime) {
  tw_test::TempDrives drives;
  const std::string dir = drives.MakeDir("f");
  for (int i = 0; i < 20; ++i) tw_test::WriteFile(dir + N("/f", i, ".msg"), "");
  const std::wstring folder = tw_test::Utf16(dir);
  const auto path = [&](const std::string& name) { return tw_test::Utf16(dir + "/" + name); };
  Age();
  DirCache cache;
  DWORD error = 0;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(cache.Lookup(folder, N("F", i, ".MSG"), &error), tw_test::Utf16(N("f", i, ".msg")));
  }
  EXPECT_EQ(cache.Lookup(folder, "NONE.MSG", &error), L"");
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(cache.reads(), 1u);

  // The machine's own rename: the listing is changed in place.
  ASSERT_TRUE(MoveFileW(path("f2.msg").c_str(), path("G2.MSG").c_str()));
  cache.Removed(folder, L"f2.msg");
  cache.Added(folder, L"G2.MSG");
  EXPECT_EQ(cache.Lookup(folder, "F2.MSG", &error), L"");
  EXPECT_EQ(cache.Lookup(folder, "G2.MSG", &error), L"G2.MSG");
  EXPECT_EQ(cache.reads(), 1u);

  // Another's changes: a name come, a name gone.
  Age();
  tw_test::WriteFile(dir + "/new.msg", "");
  EXPECT_EQ(cache.Lookup(folder, "NEW.MSG", &error), L"new.msg");
  Age();
  ASSERT_TRUE(DeleteFileW(path("f1.msg").c_str()));
  EXPECT_EQ(cache.Lookup(folder, "F1.MSG", &error), L"");
  EXPECT_EQ(cache.reads(), 3u);

  // A folder that is not there: the host's error, no listing.
  EXPECT_EQ(cache.Lookup(folder + L"\\missing", "X.MSG", &error), L"");
  EXPECT_NE(error, 0u);
  EXPECT_EQ(cache.Get(folder + L"\\missing", &error), nullptr);
  EXPECT_NE(error, 0u);
}

}  // namespace
