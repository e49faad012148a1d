// Deleting and renaming files, and finding them: a rename never replaces,
// whatever the case of the name on the host; a search sees the names a DOS
// name leads to, by pattern and attribute.
#include "dos/contract/contract_fixture.h"

namespace contract {
namespace {

using ContractNames = Contract;

// The rows share one folder and run in order, so a row sees what the rows before it did.
TEST_F(ContractNames, RemoveCodes) {
  drives.Write("c/ro.msg", "kept");
  tw_test::SetReadOnly(drives.Path("c/ro.msg"), true);
  drives.MakeDir("c/sub");
  drives.Write("c/a.msg", "a");
  struct Case {
    const char* path;
    uint16_t code;
  };
  // The fifth row deletes a.msg, so the same name in the sixth gives kFileNotFound. A missing
  // folder on the way gives kPathNotFound instead, and a folder as the target is refused like a
  // read-only file.
  const Case cases[] = {
      {"C:\\NONE.MSG", dos::kFileNotFound},
      {"C:\\NODIR\\A.MSG", dos::kPathNotFound},
      {"C:\\RO.MSG", dos::kAccessDenied},
      {"C:\\SUB", dos::kAccessDenied},
      {"C:\\A.MSG", dos::kOk},
      {"C:\\A.MSG", dos::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(machine->remove(c.path).code, c.code);
    // The extended error is compared only after a failure; the row that succeeds claims nothing
    // about it.
    if (c.code != dos::kOk) {
      EXPECT_EQ(machine->extended_error(), c.code);
    }
  }
  EXPECT_EQ(drives.List("c"), (std::vector<std::string>{"ro.msg", "sub"}));
}

TEST_F(ContractNames, RenameNeverReplacesAndGivesItsCodes) {
  drives.Write("c/a.msg", "source");
  drives.Write("c/b.msg", "taken");
  drives.Write("c/Taken.Msg", "taken too");
  drives.MakeDir("c/sub");
  struct Case {
    const char* from;
    const char* to;
    uint16_t code;
  };
  // Each row must fail, because a.msg is the source of most of them and has to be there for the
  // next. TAKEN.MSG meets the host's Taken.Msg, which a host that tells case apart would not
  // itself see as the same name.
  const Case cases[] = {
      {"C:\\A.MSG", "C:\\B.MSG", dos::kAccessDenied},
      {"C:\\A.MSG", "C:\\TAKEN.MSG", dos::kAccessDenied},
      {"C:\\A.MSG", "C:\\SUB", dos::kAccessDenied},
      {"C:\\NONE.MSG", "C:\\X.MSG", dos::kFileNotFound},
      {"C:\\NODIR\\A.MSG", "C:\\X.MSG", dos::kPathNotFound},
      {"C:\\A.MSG", "C:\\NODIR\\X.MSG", dos::kPathNotFound},
      {"C:\\A.MSG", "C:\\", dos::kPathNotFound},
      {"C:\\A.MSG", "D:\\A.MSG", dos::kNotSameDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    EXPECT_EQ(machine->rename(c.from, c.to).code, c.code);
    EXPECT_EQ(machine->extended_error(), c.code);
  }
  EXPECT_EQ(drives.Read("c/a.msg"), "source");
  EXPECT_EQ(drives.Read("c/b.msg"), "taken");
  EXPECT_EQ(drives.Read("c/Taken.Msg"), "taken too");
  EXPECT_TRUE(drives.List("d").empty());
  // Into another folder of the drive, under a name given in small letters.
  ASSERT_TRUE(machine->rename("C:\\A.MSG", "C:\\SUB\\new.msg").ok());
  // The typed new.msg reaches the host in capitals, as NEW.MSG.
  EXPECT_EQ(drives.List("c/sub"), std::vector<std::string>{"NEW.MSG"});
  EXPECT_EQ(ReadThrough("C:\\SUB\\NEW.MSG"), "source");
  dos::Handle h = 0;
  EXPECT_EQ(machine->open("C:\\A.MSG", dos::kRead, h).code, dos::kFileNotFound);
}

TEST_F(ContractNames, TwoLettersOnOneFolderAreTwoDrives) {
  // E: is given the host folder that C: already has, and the machine is made again because the one
  // it replaces was made before this mapping.
  drives.MapTo('E', drives.Path("c"));
  machine = drives.Machine(drives.Path("c"));
  drives.Write("c/a.msg", "a");
  // The drive letters decide, not the folder behind them: the rename is refused although both
  // names lie in one host folder.
  EXPECT_EQ(machine->rename("C:\\A.MSG", "E:\\B.MSG").code, dos::kNotSameDevice);
  EXPECT_EQ(drives.List("c"), std::vector<std::string>{"a.msg"});
}

TEST_F(ContractNames, FindByPatternAndAttribute) {
  drives.MakeDir("c/in/sub.dir");
  // Each file holds its own name as content, so its size is the length of that name: ab.txt has 6
  // bytes, which the size check further down relies on. The names .hidden and x.y.z are in none of
  // the expected lists.
  for (const char* name : {"b.txt", "A.TXT", "c.msg", "ab.txt", ".hidden", "x.y.z"})
    drives.Write(std::string("c/in/") + name, name);
  drives.Write("c/in/ro.txt", "r");
  tw_test::SetReadOnly(drives.Path("c/in/ro.txt"), true);
  using NameList = std::vector<std::string>;
  struct Case {
    const char* pattern;
    uint8_t attribute;
    NameList found;
  };
  // The directory attribute adds folders to the files and does not select them alone: *.* goes
  // from five names to six. A question mark also matches no character at the end of the base, so
  // A?.TXT finds A.TXT as well as AB.TXT.
  const Case cases[] = {
      {"C:\\IN\\*.*", 0, {"A.TXT", "AB.TXT", "B.TXT", "C.MSG", "RO.TXT"}},
      {"C:\\IN\\*.*",
       dos::kAttrDirectory,
       {"A.TXT", "AB.TXT", "B.TXT", "C.MSG", "RO.TXT", "SUB.DIR"}},
      {"C:\\IN\\*.TXT", 0, {"A.TXT", "AB.TXT", "B.TXT", "RO.TXT"}},
      {"C:\\IN\\A?.TXT", 0, {"A.TXT", "AB.TXT"}},
      {"C:\\IN\\?.*", 0, {"A.TXT", "B.TXT", "C.MSG"}},
      {"C:\\IN\\C.MSG", 0, {"C.MSG"}},
      {"C:\\IN\\c.msg", 0, {"C.MSG"}},
      {"C:\\IN\\SUB.DIR", 0, {}},
      {"C:\\IN\\SUB.DIR", dos::kAttrDirectory, {"SUB.DIR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " attribute " + std::to_string(c.attribute));
    EXPECT_EQ(Found(c.pattern, c.attribute), c.found);
  }
  dos::FindArea area;
  // A read-only file is found even with attribute 0, and the area then shows its read-only bit.
  ASSERT_TRUE(machine->find_first("C:\\IN\\RO.TXT", 0, area).ok());
  EXPECT_NE(area.attribute & dos::kAttrReadOnly, 0);
  ASSERT_TRUE(machine->find_first("C:\\IN\\AB.TXT", 0, area).ok());
  EXPECT_EQ(area.size, 6u);
  EXPECT_EQ(area.attribute & (dos::kAttrDirectory | dos::kAttrReadOnly), 0);
  ASSERT_TRUE(machine->find_first("C:\\IN\\SUB.DIR", dos::kAttrDirectory, area).ok());
  EXPECT_NE(area.attribute & dos::kAttrDirectory, 0);
}

TEST_F(ContractNames, FindCodesLeaveTheAreaAsItWas) {
  drives.MakeDir("c/in");
  drives.Write("c/in/a.msg", "a");
  struct Case {
    const char* pattern;
    uint16_t code;
  };
  // A file used as a folder in the path, as A.MSG is in the last row, gives the same code as a
  // folder that does not exist.
  const Case cases[] = {
      {"C:\\IN\\Z*", dos::kFileNotFound},
      {"C:\\NODIR\\*.*", dos::kPathNotFound},
      {"C:\\IN\\A.MSG\\*.*", dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The area is filled with marker values before the call, so a failing search that wrote to it
    // would show.
    dos::FindArea area;
    area.name = "KEPT.MSG";
    area.size = 77;
    EXPECT_EQ(machine->find_first(c.pattern, 0, area).code, c.code);
    EXPECT_EQ(machine->extended_error(), c.code);
    EXPECT_EQ(area.name, "KEPT.MSG");
    EXPECT_EQ(area.size, 77u);
  }
  dos::FindArea area;
  // The folder holds a.msg alone, so find_first uses up the search. Asking again after the end
  // repeats kNoMoreFiles and does not start over.
  ASSERT_TRUE(machine->find_first("C:\\IN\\*.*", 0, area).ok());
  EXPECT_EQ(machine->find_next(area).code, dos::kNoMoreFiles);
  EXPECT_EQ(machine->extended_error(), dos::kNoMoreFiles);
  EXPECT_EQ(machine->find_next(area).code, dos::kNoMoreFiles);
  // An area that no find_first has filled answers like a search that has ended.
  dos::FindArea never;
  EXPECT_EQ(machine->find_next(never).code, dos::kNoMoreFiles);
}

TEST_F(ContractNames, ASearchGoesOnWhileItsFilesAreDeletedAndChanges) {
  for (const char* name : {"a1", "a2", "a3"}) drives.Write(std::string("c/") + name, name);
  dos::FindArea area;
  std::vector<std::string> seen;
  dos::Status s = machine->find_first("C:\\A*", 0, area);
  while (s.ok()) {
    seen.push_back(area.name);
    // The file just found is deleted before find_next is called, so the search must not depend on
    // that file still being there.
    EXPECT_TRUE(machine->remove("C:\\" + area.name).ok());
    s = machine->find_next(area);
  }
  // The order of finding is not part of the contract here, so the names are sorted first;
  // comparing the whole list still catches a name skipped or given twice.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_TRUE(drives.List("c").empty());
  // A new search sees what another process did meanwhile.
  drives.Write("c/late.txt", "came later");
  EXPECT_EQ(Found("C:\\*.*"), std::vector<std::string>{"LATE.TXT"});
  EXPECT_EQ(ReadThrough("C:\\LATE.TXT"), "came later");
}

}  // namespace
}  // namespace contract
