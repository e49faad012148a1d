// The built-in DIR's list file, written like any file: a write that fails
// or comes short, or a close that fails (the name taken on the host
// meanwhile), leaves no list under the name, never a fragment, and is kept
// as the listing's failure with its cause, so that the run stops as it
// stops on a list file that could not be made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/dir_runner.h"
#include "dos/testing/faulty_dos.h"
#include "support/temp_drives.h"

namespace {

// The folders of the listing: the current directory is the root of C:, and
// every folder holds the same three files.
class Folders final : public dos::DirFolders {
 public:
  Folders() = default;
  explicit Folders(std::vector<dos::ListedFile> files) : files_(std::move(files)) {}
  char current_drive() override { return 'C'; }
  bool current_directory(std::string& dir) override {
    dir.clear();
    return true;
  }
  bool is_folder(const std::string& directory) override { return directory == "C:\\IN"; }
  bool list(const std::string&, const std::string&, std::vector<dos::ListedFile>& files) override {
    files = files_;
    return true;
  }
  void keep_listing_failure(const dos::Cause& cause) override { kept.push_back(cause); }
  void folder_missing(const std::string&) override {}

  std::vector<dos::Cause> kept;

 private:
  std::vector<dos::ListedFile> files_ = {{1, "00000001.MSG"},
                                         {2, "00000002.MSG"},
                                         {3, "00000003.MSG"}};
};

constexpr const char* kTail = "/C DIR /B/O:D C:\\IN\\* > LIST.DAT";
constexpr const char* kList = "00000001.MSG\r\n00000002.MSG\r\n00000003.MSG\r\n";

TEST(DirRunner, AListFileThatCannotBeWrittenWholeIsNoList) {
  struct Case {
    const char* fault;  // "" for none
    const char* doing;  // what the kept failure says was being done; "" for none
    // The reason said where the machine has none of the host's to tell (a
    // failure the fault machine made up has none); "" for the machine's own.
    const char* reason;
    bool no_handle = false;
  };
  const Case cases[] = {
      {"", "", ""},
      {"write#1=short", "write the list file", "the disk is full"},
      {"write#1=short:10", "write the list file", "the disk is full"},
      {"write#1=crit:0C", "write the list file", ""},
      {"write#1=code:5", "write the list file", ""},
      {"close#1=code:5/80", "close the list file", "another process took its name meanwhile"},
      {"close#1=crit:0A", "close the list file", "the host refused the close"},
      {"create#1=code:4", "create the list file", "no file handle left", true},
      {"create#1=code:5", "create the list file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    tw_test::TempDrives drives;
    const std::string root = drives.Map('C', "c");
    drives.MakeDir("c/in");
    Folders folders;
    {
      const std::unique_ptr<dos::Dos> machine = drives.Machine(root);
      dos::FaultyDos faulty(*machine);
      ASSERT_TRUE(faulty.Configure(c.fault));
      EXPECT_TRUE(dos::RunDirCommand(faulty, folders, kTail).ok());
    }
    // The machine has ended as it ends with the process: whatever it still
    // held back is published by now.
    if (*c.doing == '\0') {
      EXPECT_TRUE(folders.kept.empty());
      EXPECT_EQ(tw_test::ReadFile(root + "/LIST.DAT"), kList);
      continue;
    }
    ASSERT_EQ(folders.kept.size(), 1u);
    const dos::Cause& kept = folders.kept[0];
    EXPECT_EQ(kept.doing, c.doing);
    EXPECT_TRUE(kept.no_output);
    EXPECT_NE(kept.dos_path.find("LIST.DAT"), std::string::npos) << kept.dos_path;
    EXPECT_EQ(kept.reason, c.reason);
    EXPECT_EQ(kept.no_handle, c.no_handle);
    // Never a fragment under the name: nothing, or (a close that failed on
    // the host after the list was whole) the whole list.
    if (tw_test::Exists(root + "/LIST.DAT")) {
      EXPECT_EQ(tw_test::ReadFile(root + "/LIST.DAT"), kList);
    }
  }
}

// Oldest first, ties in byte order of the names (a shorter name before the
// longer ones it begins, bytes from 80h after the letters); by name alone
// without /O:D. Every name is as the folder gave it, up to 12 bytes.
TEST(DirRunner, TheListIsOldestFirstThenInByteOrder) {
  const std::vector<dos::ListedFile> files = {{5, "B"},        {5, "A.TXT"}, {5, "A"},
                                              {1, "\x81.MSG"}, {1, "Z.MSG"}, {3, "12345678.ABC"}};
  struct Case {
    const char* tail;
    const char* list;
  };
  const Case cases[] = {
      {kTail, "Z.MSG\r\n\x81.MSG\r\n12345678.ABC\r\nA\r\nA.TXT\r\nB\r\n"},
      {"/C DIR /B C:\\IN\\* > LIST.DAT",
       "12345678.ABC\r\nA\r\nA.TXT\r\nB\r\nZ.MSG\r\n\x81.MSG\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    tw_test::TempDrives drives;
    const std::string root = drives.Map('C', "c");
    drives.MakeDir("c/in");
    Folders folders(files);
    {
      const std::unique_ptr<dos::Dos> machine = drives.Machine(root);
      EXPECT_TRUE(dos::RunDirCommand(*machine, folders, c.tail).ok());
    }
    EXPECT_TRUE(folders.kept.empty());
    EXPECT_EQ(tw_test::ReadFile(root + "/LIST.DAT"), c.list);
  }
}

}  // namespace
