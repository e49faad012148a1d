// The three opens: first checks in order, creating a missing file, the
// access-code retries, the already-open test, bad names that create nothing.
#include "files_fixture.h"

namespace tw_files_test {
namespace {

using files::FileLayer;

TEST_F(FilesTest, OpenLinesOfMissingFileFailsAndCreatesNothing) {
  // A lines-mode open never makes the file, so a missing one ends as error 53. The checks below
  // confirm that the spool folder stays empty and that no create call reached the system.
  EXPECT_RAISES(files_->OPENLINES("NONE.DAT", 2), E(53));
  EXPECT_EQ(Entries("SPOOL"), 0u);
  EXPECT_EQ(log_->Count("create"), 0);
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, OpenBinaryAndAppendCreateMissingFileEmpty) {
  files_->OPENBINARY("new.bin", 99);
  files_->OPENAPPEND("c:\\spool\\new.log", 3);
  EXPECT_EQ(files_->FILELENGTH(99), 0);
  files_->CLOSEFILES({99, 3});
  // Create, close, then open again with read and write access.
  const auto& c = log_->calls;
  auto at = std::find(c.begin(), c.end(), "create C:\\SPOOL\\NEW.BIN");
  // Stops the test when no create was logged, since at[1] and at[2] would then read past the end
  // of the log.
  ASSERT_NE(at, c.end());
  // rfind with position 0 is a prefix test; the rest of the logged close may be anything.
  EXPECT_EQ(at[1].rfind("close ", 0), 0u);
  EXPECT_EQ(at[2], "open C:\\SPOOL\\NEW.BIN 2");
  // Empty, they are there for the program and not yet on the host; they
  // stand there, empty, once the machine ends.
  EXPECT_EQ(Seen("NEW.BIN"), "");
  EXPECT_EQ(Seen("NEW.LOG"), "");
  EXPECT_FALSE(Exists("SPOOL/NEW.BIN"));
  EndMachine();
  ASSERT_TRUE(Exists("SPOOL/NEW.BIN"));
  EXPECT_EQ(fs::file_size(Host("SPOOL/NEW.BIN")), 0u);
  EXPECT_EQ(fs::file_size(Host("SPOOL/NEW.LOG")), 0u);
}

TEST_F(FilesTest, NoOpenShortensAFile) {
  // Ten bytes go in, and no open below writes any. Each close frees number 1 for the next mode,
  // and the appending open would otherwise conflict with the file still being open.
  Put("SPOOL/KEEP.DAT", "0123456789");
  files_->OPENBINARY("KEEP.DAT", 1);
  files_->CLOSEFILES({1});
  files_->OPENAPPEND("KEEP.DAT", 1);
  files_->CLOSEFILES({1});
  files_->OPENLINES("KEEP.DAT", 1);
  files_->CLOSEFILES({1});
  EXPECT_EQ(Get("SPOOL/KEEP.DAT"), "0123456789");
}

TEST_F(FilesTest, FirstChecksInTheirOrder) {
  Put("SPOOL/A.DAT", "x");
  files_->OPENBINARY("A.DAT", 5);
  struct Case {
    const char* name;
    int32_t number;
    uint8_t error;
  };
  // Where two faults meet, the error shows which check comes first. A number outside the range
  // (-1, 256) or an empty name gives 52 before the name is completed; completion then gives 68 or
  // 64, and a wildcard gives 64; only after that does number 0 give 52, and a number in use 55. So
  // "*.DAT" with 5 is 64, but "B.DAT" with 5 is 55.
  const Case cases[] = {
      {"Q:A.DAT", 256, 52}, {"", 256, 52},      {"*.DAT", -1, 52}, {"", 0, 52},
      {"", 5, 52},          {"Q:A.DAT", 0, 68}, {"A+B", 0, 64},    {"*.DAT", 0, 64},
      {"A.DAT", 0, 52},     {"*.DAT", 5, 64},   {"B.DAT", 5, 55},  {"A.DAT", 5, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(c.number));
    EXPECT_RAISES(files_->OPENLINES(c.name, c.number), E(c.error));
    EXPECT_RAISES(files_->OPENAPPEND(c.name, c.number), E(c.error));
    EXPECT_RAISES(files_->OPENBINARY(c.name, c.number), E(c.error));
  }
  // Only A.DAT is there: B.DAT failed on its number before any mode could create it.
  EXPECT_EQ(Entries("SPOOL"), 1u);
}

TEST_F(FilesTest, BadNamesCreateNothing) {
  std::string long_name;  // 134 characters once completed
  // Typed, the name has 14 * 9 + 1 = 127 characters, which would fit the limit of 128; the current
  // directory put in front takes it over.
  for (int i = 0; i < 14; ++i) long_name += "ABCDEFGH\\";
  long_name += "X";
  const std::pair<std::string, uint8_t> cases[] = {
      {"A\x01.DAT", 64}, {"A\x1f", 64},     {"A\"B", 64},
      {"A+B", 64},       {"A,B", 64},       {"AB:C", 64},
      {"A;B", 64},       {"A<B", 64},       {"A=B", 64},
      {"A>B", 64},       {"A[B", 64},       {"A]B", 64},
      {"A|B", 64},       {"C:\\..\\X", 64}, {"..\\..\\X", 64},
      {".X", 64},        {"A.B.C", 64},     {"LONGFILENAME.TXT", 64},
      {long_name, 64},   {"?.DAT", 64},     {"A*", 64},
      {"Q:X", 68},
  };
  for (const auto& [name, error] : cases) {
    EXPECT_RAISES(files_->OPENBINARY(name, 1), E(error)) << name;
    EXPECT_RAISES(files_->OPENAPPEND(name, 1), E(error)) << name;
  }
  EXPECT_EQ(Entries("SPOOL"), 0u);
  // Names such as C:\..\X would land outside SPOOL, so the level above it is counted too.
  EXPECT_EQ(Entries(""), 2u);
  EXPECT_EQ(log_->Count("create"), 0);
  // With no open logged, the refusals come from the name check and not from a reply of the system.
  EXPECT_EQ(log_->Count("open"), 0);
}

TEST_F(FilesTest, NumberInUseFailsEvenWithTheSameName) {
  files_->OPENBINARY("A.DAT", 7);
  EXPECT_RAISES(files_->OPENBINARY("A.DAT", 7), E(55));
  EXPECT_RAISES(files_->OPENLINES("A.DAT", 7), E(55));
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, AlreadyOpenTestByMode) {
  Put("SPOOL/LIST.DAT", "A\r\n");
  files_->OPENLINES("LIST.DAT", 2);
  // Readers share a path.
  files_->OPENBINARY("list.dat", 4);
  files_->OPENLINES("C:\\SPOOL\\LIST.DAT", 5);
  files_->CLOSEFILES({4, 5});
  // An appending open conflicts with any open file; so do rename and delete.
  EXPECT_RAISES(files_->OPENAPPEND("LIST.DAT", 3), E(55));
  EXPECT_RAISES(files_->RENAMEFILE("LIST.DAT", "OTHER.DAT"), E(55));
  // The new name is tested too, and before the old one is looked for: X.DAT does not exist, yet
  // the error is 55 and not 53.
  EXPECT_RAISES(files_->RENAMEFILE("X.DAT", "LIST.DAT"), E(55));
  EXPECT_RAISES(files_->DELETEFILE("LIST.DAT"), E(55));
  // The pattern covers the open LIST.DAT, so it is refused with the same 55 as the plain name.
  EXPECT_RAISES(files_->DELETEFILE("*.DAT"), E(55));
  EXPECT_TRUE(Exists("SPOOL/LIST.DAT"));
  files_->CLOSEFILES({2});

  files_->OPENAPPEND("LIST.DAT", 3);
  // The conflict works both ways: while the file is open for appending, readers are kept out as
  // well.
  EXPECT_RAISES(files_->OPENLINES("LIST.DAT", 2), E(55));
  EXPECT_RAISES(files_->OPENBINARY("LIST.DAT", 2), E(55));
  // Paths compare byte for byte: a slash makes another path.
  files_->OPENBINARY("C:/SPOOL/LIST.DAT", 2);
}

TEST_F(FilesTest, ReadOnlyFile) {
  Put("SPOOL/RO.DAT", "0123456789");
  tw_test::SetReadOnly(Host("SPOOL/RO.DAT"), true);
  // Binary: access 2 refused, then 1 refused, then 0 stays in use.
  files_->OPENBINARY("RO.DAT", 1);
  EXPECT_EQ(log_->Count("open C:\\SPOOL\\RO.DAT 2"), 1);
  EXPECT_EQ(log_->Count("open C:\\SPOOL\\RO.DAT 1"), 1);
  EXPECT_EQ(log_->Count("open C:\\SPOOL\\RO.DAT 0"), 1);
  std::string buffer(4, '\0');
  files_->READBLOCK(1, buffer);
  EXPECT_EQ(buffer, "0123");
  // The file was opened with access 0, so the open succeeds and the refusal comes only at the
  // write.
  EXPECT_RAISES(files_->WRITEBLOCK(1, "xyz"), E(75));
  EXPECT_EQ(Get("SPOOL/RO.DAT"), "0123456789");
  // Appending: access 2 refused, access 1 refused: 75.
  files_->CLOSEFILES({1});
  // Unlike the binary open, the appending one does not fall back to access 0.
  EXPECT_RAISES(files_->OPENAPPEND("RO.DAT", 2), E(75));
  EXPECT_EQ(files_->NEXTFREE(), 1);
  EXPECT_RAISES(files_->DELETEFILE("RO.DAT"), E(75));
  EXPECT_EQ(Get("SPOOL/RO.DAT"), "0123456789");
}

TEST_F(FilesTest, AppendRefusesWriteOnlyAccessAndClosesTheHandle) {
  Put("SPOOL/WO.DAT", "abc");
  // Only the open with access 2 is refused. The retry with access 1 gets a handle, but appending
  // does not accept it, so that handle must be closed again before 75 is raised.
  Fail("open", dos::Status::Fail(5), 5);
  EXPECT_RAISES(files_->OPENAPPEND("WO.DAT", 3), E(75));
  EXPECT_EQ(log_->Count("open C:\\SPOOL\\WO.DAT 1"), 1);
  EXPECT_EQ(log_->Count("close"), 1);
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, SharingViolationOnOpenIsPermissionDenied) {
  Put("SPOOL/S.DAT", "abc");
  const std::function<void()> opens[] = {
      [&] { files_->OPENLINES("S.DAT", 1); },
      [&] { files_->OPENAPPEND("S.DAT", 1); },
      [&] { files_->OPENBINARY("S.DAT", 1); },
  };
  for (const auto& open : opens) {
    // Refusals left over from the round before would otherwise hit this one.
    faulty_->Clear();
    // Three refusals cover the three access codes a binary open tries. The status is 5, as for a
    // plain access refusal; the extended code alone turns 75 into 70.
    Fail("open", dos::Status::Fail(5), dos::kExtSharingViolation, 3);
    EXPECT_TRUE(tw_test::Raises(open, E(70)));
    faulty_->Clear();
    Fail("open", dos::Status::Fail(5), dos::kExtLockViolation, 3);
    EXPECT_TRUE(tw_test::Raises(open, E(70)));
  }
}

// The table "Opening a file", one system reply at a time.
TEST_F(FilesTest, SystemOpenReplies) {
  struct Case {
    uint16_t code;
    uint8_t lines, append, binary;
  };
  // Codes 3 and 4 mean the same in every mode. For 12 and 1, a lines open reports 53 and the other
  // two report 75.
  const Case cases[] = {{3, 76, 76, 76}, {4, 67, 67, 67}, {12, 53, 75, 75}, {1, 53, 75, 75}};
  Put("SPOOL/T.DAT", "abc");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The three refusals serve the three opens below, one each: with these codes no mode tries
    // another access code. If one did, the refusals would run out and the last open would succeed
    // on the real T.DAT.
    Fail("open", dos::Status::Fail(c.code), 0, 3);
    EXPECT_RAISES(files_->OPENLINES("T.DAT", 1), E(c.lines));
    EXPECT_RAISES(files_->OPENAPPEND("T.DAT", 1), E(c.append));
    EXPECT_RAISES(files_->OPENBINARY("T.DAT", 1), E(c.binary));
  }
  // The checks below need the system's own reply, not an injected one.
  faulty_->Clear();
  // A real missing directory.
  EXPECT_RAISES(files_->OPENLINES("NODIR\\T.DAT", 1), E(76));
  EXPECT_RAISES(files_->OPENBINARY("NODIR\\T.DAT", 1), E(76));
  EXPECT_RAISES(files_->OPENAPPEND("D:\\NODIR\\T.DAT", 1), E(76));
}

TEST_F(FilesTest, CreateRefusals) {
  struct Case {
    uint16_t code, extended;
    uint8_t error;
  };
  // Code 5 appears twice because the extended code decides: kExtCannotMake gives 67, a plain 5
  // gives 75. Code 3 gives 75 here, although the same code from an open gives 76.
  const Case cases[] = {
      {5, dos::kExtCannotMake, 67}, {5, 5, 75}, {2, 2, 53}, {3, 3, 75}, {4, 4, 67}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Fail("create", dos::Status::Fail(c.code), c.extended);
    EXPECT_RAISES(files_->OPENBINARY("NEW.DAT", 1), E(c.error));
  }
  EXPECT_EQ(Entries("SPOOL"), 0u);
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, OpenAfterCreateWithOtherCodes) {
  struct Fire {
    uint16_t second;
    uint8_t error;
  };
  // No handle left is "Too many files" also after the create.
  for (const Fire f : {Fire{4, 67}, Fire{3, 75}, Fire{2, 53}}) {
    SCOPED_TRACE(f.second);
    // The first open finds nothing for real; the second is refused.
    Fail("open", dos::Status::Fail(f.second), f.second, 1, 1);
    // A name of its own for each round (N4.DAT, N3.DAT, N2.DAT) makes sure the first open finds
    // nothing, whatever the round before left behind.
    std::string name(1, 'N');
    name += std::to_string(f.second);
    name += ".DAT";
    EXPECT_RAISES(files_->OPENBINARY(name, 1), E(f.error));
  }
  EXPECT_EQ(files_->NEXTFREE(), 1);
}

TEST_F(FilesTest, DeviceInformationAfterTheOpen) {
  files_->OPENBINARY("D.DAT", 1);
  EXPECT_EQ(log_->Count("devinfo"), 1);
  Fail("devinfo", dos::Status::Critical(dos::kCritGeneralFailure));
  // The first open of D.DAT had to create it and so has logged a close already; only the
  // difference counts.
  const int closes = log_->Count("close");
  // Two binary opens of one path are allowed, so 57 can come only from the failed device query.
  // The handle is open by then and has to be given back.
  EXPECT_RAISES(files_->OPENBINARY("D.DAT", 2), E(57));
  EXPECT_EQ(log_->Count("close"), closes + 1);
  // Number 1 is still open, so 2 being the next free number shows that the failed open did not
  // keep it.
  EXPECT_EQ(files_->NEXTFREE(), 2);
}

}  // namespace
}  // namespace tw_files_test
