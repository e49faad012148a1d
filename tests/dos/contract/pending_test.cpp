// Exactly once across a stop: a copy committed with its source is tied to it
// by a pending record in the destination until the source is deleted, and
// the next machine that holds the destination settles the records a gone run
// left, so that a copy a consumer took away is not delivered twice.
#include <string>
#include <vector>

#include "dos/contract/contract_fixture.h"
#include "dos/hidden_name.h"
#include "dos/pending_record.h"

namespace contract {
namespace {

using ContractPending = Contract;

// A run no process of either host can be: a pid above every pid limit.
constexpr const char* kGoneRun = "4194305.7";

std::vector<std::string> PendingIn(const tw_test::TempDrives& drives, const std::string& rel) {
  std::vector<std::string> names;
  for (const std::string& name : drives.List(rel)) {
    if (name.starts_with(".tarnwick-pending-")) names.push_back(name);
  }
  return names;
}

TEST_F(ContractPending, ACopysRecordStandsUntilItsSourceIsDeletedOrTheRunStops) {
  for (const bool source_deleted : {true, false}) {
    SCOPED_TRACE(source_deleted ? "source deleted" : "stopped before the delete");
    machine = drives.Machine(drives.Path("c"));
    drives.Write("c/SRC.MSG", "the mail");
    const dos::Handle source = Open("C:\\SRC.MSG", dos::kRead);
    dos::Handle copy = 0;
    ASSERT_TRUE(machine->create_new("D:\\SRC.MSG", 0, copy).ok());
    size_t done = 0;
    ASSERT_TRUE(machine->write(copy, "the mail", 8, done).ok());
    ASSERT_TRUE(machine->commit_copy(copy, source).ok());
    ASSERT_TRUE(machine->close(copy).ok());
    ASSERT_TRUE(machine->close(source).ok());
    EXPECT_EQ(drives.Read("d/SRC.MSG"), "the mail");
    EXPECT_EQ(PendingIn(drives, "d").size(), 1u);
    if (source_deleted) {
      ASSERT_TRUE(machine->remove("C:\\SRC.MSG").ok());
    }
    // A deleted source's record goes at the latest with the machine's end;
    // one whose source stays is left for the next run to settle.
    machine.reset();
    EXPECT_EQ(PendingIn(drives, "d").size(), source_deleted ? 0u : 1u);
    EXPECT_EQ(Seen("d"), std::vector<std::string>{"SRC.MSG"});
    drives.Clear();
    drives.MakeDir("c");
    drives.MakeDir("d");
  }
}

TEST_F(ContractPending, ARecordAGoneRunLeftIsSettledByTheNextThatHoldsTheFolder) {
  struct Case {
    const char* name;
    bool published;    // false: the body still under its hidden name
    bool copy_stays;   // the published copy still under its name
    bool source_kept;  // the source is copied again
  };
  const Case cases[] = {
      {"published, then taken by a consumer", true, false, false},
      {"published and still there", true, true, false},
      {"never published", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine = drives.Machine(drives.Path("c"));
    drives.Write("c/SRC.MSG", "the mail");
    dos::PendingRecord record;
    const dos::Handle source = Open("C:\\SRC.MSG", dos::kRead);
    dos::FileIdentity identity;
    ASSERT_TRUE(machine->file_identity(source, identity).ok());
    ASSERT_TRUE(machine->close(source).ok());
    // The record as a gone run wrote it, in the file.
    record.body = dos::HiddenName(kGoneRun, 9);
    record.name = "SRC.MSG";
    record.source = drives.Path("c/SRC.MSG");
    record.source_identity = identity;
    drives.Write("d/" + dos::PendingName(kGoneRun, 1), dos::EncodePendingRecord(record));
    if (!c.published) drives.Write("d/" + record.body, "the mail");
    if (c.copy_stays) drives.Write("d/SRC.MSG", "the mail");
    ASSERT_TRUE(machine->hold_folder("D:\\").ok());
    // A published copy's source is known as delivered: the copy deletes it
    // as an earlier delivery, and the record goes with it.
    bool delivered = false;
    ASSERT_TRUE(machine->delivered_before("C:\\SRC.MSG", delivered).ok());
    EXPECT_EQ(delivered, !c.source_kept);
    if (delivered) {
      EXPECT_EQ(PendingIn(drives, "d").size(), 1u);
      ASSERT_TRUE(machine->remove("C:\\SRC.MSG").ok());
    }
    machine.reset();
    EXPECT_EQ(PendingIn(drives, "d"), std::vector<std::string>{});
    EXPECT_EQ(drives.Exists("c/SRC.MSG"), c.source_kept);
    EXPECT_FALSE(drives.Exists("d/" + record.body));
    EXPECT_EQ(drives.Exists("d/SRC.MSG"), c.copy_stays);
    drives.Clear();
    drives.MakeDir("c");
    drives.MakeDir("d");
  }
}

}  // namespace
}  // namespace contract
