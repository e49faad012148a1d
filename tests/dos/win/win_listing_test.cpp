// The listing on Windows: COMMAND.COM and CMD.EXE (what COMSPEC names there)
// are the built-in interpreter, whose DIR /B /O:D lists the ordinary files
// only, oldest first and equal times in name order, leaving out a file that
// another process writes; any other program is refused as DOS refuses it.
#include "dos/win/win_fixture.h"

namespace tw_test {
namespace {

class WinListing : public WinMachineTest {
 protected:
  std::string List(const std::string& interpreter, const std::string& pattern) {
    const dos::Status run =
        machine->exec(interpreter, "/C DIR /B/O:D " + pattern + " > C:\\LIST.DAT");
    EXPECT_TRUE(run.ok());
    return ReadThrough("C:\\LIST.DAT");
  }
};

TEST_F(WinListing, CmdExeAndCommandComAreTheBuiltInDir) {
  drives.MakeDir("c/in/folder.msg");
  drives.Write("c/in/late.msg", "", 1700000300);
  drives.Write("c/in/b.msg", "", 1700000100);
  drives.Write("c/in/a.msg", "", 1700000100);
  drives.Write("c/in/early.msg", "", 1600000000);
  drives.Write("c/in/longname.message", "", 1700000200);
  drives.Write("c/in/.hidden", "", 1500000000);
  const std::string expected = "EARLY.MSG\r\nA.MSG\r\nB.MSG\r\nLONGNAME.MES\r\nLATE.MSG\r\n";
  for (const char* interpreter : {"C:\\WINDOWS\\SYSTEM32\\CMD.EXE", "C:\\COMMAND.COM"}) {
    EXPECT_EQ(List(interpreter, "C:\\IN\\*"), expected) << interpreter;
  }
  EXPECT_EQ(List("C:\\COMMAND.COM", "C:\\IN\\L*"), "LONGNAME.MES\r\nLATE.MSG\r\n");
}

TEST_F(WinListing, AFileAnotherProcessWritesIsLeftOut) {
  drives.MakeDir("c/in");
  drives.Write("c/in/done.msg", "", 1600000000);
  drives.Write("c/in/busy.msg", "", 1500000000);
  HeldOpen writer(drives.Path("c/in/busy.msg"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.ok());
  EXPECT_EQ(List("C:\\COMMAND.COM", "C:\\IN\\*"), "DONE.MSG\r\n");
}

TEST_F(WinListing, TheListFileListsItself) {
  drives.Write("c/a.msg", "", 1600000000);
  const std::string listed = List("C:\\COMMAND.COM", "C:\\*");
  EXPECT_NE(listed.find("A.MSG\r\n"), std::string::npos);
  EXPECT_NE(listed.find("LIST.DAT\r\n"), std::string::npos);
}

TEST_F(WinListing, AListFileThatCannotBeMadeIsRecordedAsNoOutput) {
  drives.MakeDir("c/in");
  drives.Write("c/in/a.msg", "");
  drives.MakeDir("c/LIST.DAT");  // a folder under the list file's name
  ASSERT_TRUE(machine->exec("C:\\COMMAND.COM", "/C DIR /B/O:D C:\\IN\\* > C:\\LIST.DAT").ok());
  const dos::Cause failed = machine->listing_failure();
  EXPECT_EQ(failed.doing, "create the list file");
  EXPECT_TRUE(failed.no_output);
}

TEST_F(WinListing, AnotherProgramMustBeThere) {
  EXPECT_EQ(machine->exec("C:\\NONE.EXE", "/C DIR").code, dos::kFileNotFound);
  drives.MakeDir("c/tools.exe");
  EXPECT_EQ(machine->exec("C:\\TOOLS.EXE", "/C DIR").code, dos::kAccessDenied);
}

}  // namespace
}  // namespace tw_test
