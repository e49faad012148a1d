// The text of a copy's pending record: written by one run, read by a later
// one, perhaps of another build, after a kill or a power cut.
#include "dos/pending_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "dos/hidden_name.h"

namespace {

dos::PendingRecord Sample() {
  dos::PendingRecord r;
  r.body = ".tarnwick-0123456789ab.42.7-3.tmp";
  r.name = "0000012A.MSG";
  r.source = "/srv/spool in/IN/0000012a.msg";
  r.source_identity = dos::FileIdentity{2049, 131077, 11766, 1766000000123456789, -5};
  r.copy_device = 2050;
  r.copy_inode = 77;
  return r;
}

// Records left by an earlier run are read by this one: the lines and their
// order stay as they have always been written.
TEST(PendingRecord, IsWrittenOneKeyAndValueALine) {
  EXPECT_EQ(dos::EncodePendingRecord(Sample()),
            "body .tarnwick-0123456789ab.42.7-3.tmp\n"
            "name 0000012A.MSG\n"
            "source /srv/spool in/IN/0000012a.msg\n"
            "dev 2049\n"
            "ino 131077\n"
            "size 11766\n"
            "modified 1766000000123456789\n"
            "changed -5\n"
            "copy 2050 77\n");
}

TEST(PendingRecord, ReadsBackWhatItWrote) {
  dos::PendingRecord widest = Sample();
  widest.source_identity =
      dos::FileIdentity{std::numeric_limits<uint64_t>::max(), 0,
                        std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max()};
  dos::PendingRecord without = Sample();
  without.source_identity.reset();
  without.body.clear();
  for (const dos::PendingRecord& r : {Sample(), widest, without}) {
    EXPECT_EQ(dos::ParsePendingRecord(dos::EncodePendingRecord(r)), r)
        << dos::EncodePendingRecord(r);
  }
}

// A damaged record ties its copy to no source unless every number of the
// source is exactly one that was written: a source goes only on a match.
TEST(PendingRecord, TiesToASourceOnlyWithEveryNumberAsWritten) {
  const std::string head = "body .b\nname N\nsource /s\n";
  const std::string tail = "copy 1 2\n";
  struct Case {
    const char* what;
    std::string identity_lines;
    bool tied;
  } cases[] = {
      {"all five", "dev 1\nino 2\nsize 3\nmodified 4\nchanged 5\n", true},
      {"in another order", "changed 5\nsize 3\ndev 1\nmodified 4\nino 2\n", true},
      {"one missing", "dev 1\nino 2\nsize 3\nmodified 4\n", false},
      {"a leading zero", "dev 1\nino 2\nsize 03\nmodified 4\nchanged 5\n", false},
      {"a plus", "dev 1\nino 2\nsize +3\nmodified 4\nchanged 5\n", false},
      {"a minus zero", "dev 1\nino 2\nsize 3\nmodified -0\nchanged 5\n", false},
      {"a negative size", "dev 1\nino 2\nsize -3\nmodified 4\nchanged 5\n", false},
      {"a blank after", "dev 1\nino 2\nsize 3 \nmodified 4\nchanged 5\n", false},
      {"a carriage return", "dev 1\nino 2\nsize 3\r\nmodified 4\nchanged 5\n", false},
      {"too large", "dev 18446744073709551616\nino 2\nsize 3\nmodified 4\nchanged 5\n", false},
      {"empty", "dev \nino 2\nsize 3\nmodified 4\nchanged 5\n", false},
      {"a later line wins", "dev 9\nino 2\nsize 3\nmodified 4\nchanged 5\ndev 1\n", true},
  };
  for (const Case& c : cases) {
    const dos::PendingRecord r = dos::ParsePendingRecord(head + c.identity_lines + tail);
    ASSERT_EQ(r.source_identity.has_value(), c.tied) << c.what;
    if (c.tied) {
      EXPECT_EQ(*r.source_identity, (dos::FileIdentity{1, 2, 3, 4, 5})) << c.what;
    }
    EXPECT_EQ(r.source, "/s") << c.what;
  }
}

TEST(PendingRecord, TakesTheCopyOnlyAsTwoNumbers) {
  struct Case {
    const char* line;
    uint64_t device, inode;
  } cases[] = {
      {"copy 7 8", 7, 8},  {"copy 7", 0, 0},     {"copy 7 x", 0, 0},
      {"copy 7  8", 0, 0}, {"copy 7 8 9", 0, 0}, {"copy", 0, 0},
  };
  for (const Case& c : cases) {
    const dos::PendingRecord r = dos::ParsePendingRecord(std::string("body .b\n") + c.line);
    EXPECT_EQ(r.copy_device, c.device) << c.line;
    EXPECT_EQ(r.copy_inode, c.inode) << c.line;
  }
}

// Names keep every byte after the first blank; a line without one, an
// empty text or a last line without its line end are no trouble.
TEST(PendingRecord, KeepsNamesWholeAndPassesOverOtherLines) {
  const dos::PendingRecord r =
      dos::ParsePendingRecord("junk\n\nsource /a b/c  d\nname A.MSG\nbody .x");
  EXPECT_EQ(r.source, "/a b/c  d");
  EXPECT_EQ(r.name, "A.MSG");
  EXPECT_EQ(r.body, ".x");
  EXPECT_FALSE(r.source_identity.has_value());
  EXPECT_EQ(dos::ParsePendingRecord(""), dos::PendingRecord{});
}

// The record carried in an empty file's name: read back whole, every byte
// of the texts (a '/', a '_', a '%' and what looks like an escape), the
// body named by the run that made the record; no identity, or a name too
// long for a host, and it is written as text instead.
TEST(PendingRecord, InANameReadsBackWhatItCarries) {
  const std::string run = "0123456789ab.42.7";
  dos::PendingRecord r = Sample();
  r.body = dos::HiddenName(run, 3);
  dos::PendingRecord odd = r;
  odd.source = "/a_b/%2F%25 c/-1_x%";
  odd.name = "A_B.%";
  dos::PendingRecord widest = r;
  widest.source_identity =
      dos::FileIdentity{std::numeric_limits<uint64_t>::max(), 0,
                        std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max()};
  for (const dos::PendingRecord& record : {r, odd, widest}) {
    const std::string name = dos::PendingRecordName(run, 9, 3, record);
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    std::string maker;
    ASSERT_TRUE(dos::PendingNameRun(name, maker)) << name;
    EXPECT_EQ(maker, run);
    EXPECT_FALSE(dos::HiddenNameRun(name, maker)) << name;
    dos::PendingRecord read;
    ASSERT_TRUE(dos::ParsePendingRecordName(name, read)) << name;
    EXPECT_EQ(read, record) << name;
  }
  dos::PendingRecord long_source = r;
  long_source.source = "/" + std::string(200, 's');
  dos::PendingRecord without = r;
  without.source_identity.reset();
  EXPECT_EQ(dos::PendingRecordName(run, 9, 3, long_source), "");
  EXPECT_EQ(dos::PendingRecordName(run, 9, 3, without), "");
}

// A name ties a copy to a source only as it was made: any other field,
// count or escape, and it is no record carried in a name (a record written
// as text is read from its file).
TEST(PendingRecord, InANameOnlyAsItWasMade) {
  const std::string head = ".tarnwick-pending-0123456789ab.42.7-9";
  const std::string good = head + "_3_1_2_3_4_5_6_7_A.MSG_%2Fs";
  dos::PendingRecord read;
  ASSERT_TRUE(dos::ParsePendingRecordName(good, read));
  EXPECT_EQ(read.source, "/s");
  EXPECT_EQ(read.body, ".tarnwick-0123456789ab.42.7-3.tmp");
  EXPECT_EQ(*read.source_identity, (dos::FileIdentity{1, 2, 3, 4, 5}));
  const char* const bad[] = {
      ".tarnwick-pending-0123456789ab.42.7-9",                     // written as text
      ".tarnwick-0123456789ab.42.7-9_3_1_2_3_4_5_6_7_A.MSG_%2Fs",  // a body's name before
      "_3_1_2_3_4_5_6_7_A.MSG_%2Fs_x",                             // a field more
      "_3_1_2_3_4_5_6_A.MSG_%2Fs",                                 // a field less
      "_3_1_2_03_4_5_6_7_A.MSG_%2Fs",                              // a leading zero
      "_3_1_2_3_4_5_6_7_A.MSG_%2fs",                               // an escape in small letters
      "_3_1_2_3_4_5_6_7_A.MSG_%41s",                               // an escape of a plain byte
      "_3_1_2_3_4_5_6_7_A.MSG_%2",                                 // an escape cut short
      "_x_1_2_3_4_5_6_7_A.MSG_%2Fs",                               // no body number
  };
  for (const char* tail : bad) {
    const std::string name = tail[0] == '.' ? std::string(tail) : head + tail;
    EXPECT_FALSE(dos::ParsePendingRecordName(name, read)) << name;
  }
}

}  // namespace
