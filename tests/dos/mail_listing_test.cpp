// The listing of a folder's mail over a host's looks, on a host in memory.
#include "dos/mail_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Listing = std::map<std::string, std::vector<std::string>>;

// What one call of List gives back: the lists and result that dos::ListMail filled in, and the sum
// of the waits it asked for.
struct Outcome {
  std::vector<dos::ListedFile> listed;
  std::vector<std::string> told;
  bool ok = false;
  int64_t paused = 0;
};

// `seen` by form, and what a second look finds (a missing form: gone).
Outcome List(const Listing& listing, const std::map<std::string, dos::SeenFile>& seen,
             const std::map<std::string, dos::Look>& again, const std::set<std::string>& own = {}) {
  Outcome run;
  // Moves only when the wait callback adds to it, so a pause of 5'000 takes no real time.
  int64_t clock = 1000;
  // The first look uses at(), which throws for a form with no entry in `seen`, so leaving a file
  // out of `seen` checks that it is not looked at.
  run.ok = dos::ListMail(
      "C:\\IN", listing, "*.MSG", own, 5'000, true, run.listed, run.told,
      [&](const std::string& form, const std::vector<std::string>&) { return seen.at(form); },
      [&](const std::string& form, const std::vector<std::string>&, dos::Look& look) {
        auto it = again.find(form);
        if (it == again.end()) return false;
        look = it->second;
        return true;
      },
      [&] { return clock; },
      [&](int64_t wait) {
        run.paused += wait;
        clock += wait;
      });
  return run;
}

dos::SeenFile Seen(dos::SeenFile::State state, int64_t time = 0) {
  dos::SeenFile seen;
  seen.state = state;
  seen.look.modified_ns = time;
  seen.look.size = 10;
  return seen;
}

TEST(MailListingTest, EachStateOfAFileIsListedLeftOrWaitedFor) {
  const Listing listing{{"A.MSG", {"a.msg"}},    {"B.MSG", {"B.MSG"}}, {"C.MSG", {"C.MSG"}},
                        {"D.MSG", {"D.MSG"}},    {"E.MSG", {"E.MSG"}}, {"F.TXT", {"F.TXT"}},
                        {"OWN.MSG", {"OWN.MSG"}}};
  // F.TXT does not match the pattern and OWN.MSG is in `own`, so neither has an entry here.
  const std::map<std::string, dos::SeenFile> seen{
      {"A.MSG", Seen(dos::SeenFile::kMail, 7)},   {"B.MSG", Seen(dos::SeenFile::kNone)},
      {"C.MSG", Seen(dos::SeenFile::kWriting)},   {"D.MSG", Seen(dos::SeenFile::kUnseen, 3)},
      {"E.MSG", Seen(dos::SeenFile::kUnseen, 4)},
  };
  // D is the same at its second look; E has changed.
  std::map<std::string, dos::Look> again{{"D.MSG", seen.at("D.MSG").look},
                                         {"E.MSG", seen.at("E.MSG").look}};
  // The time stays 4 and the size goes from 10 to 11: one differing field is enough to count as a
  // change.
  again["E.MSG"].size = 11;
  const Outcome run = List(listing, seen, again, {"OWN.MSG"});
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.listed.size(), 2u);
  EXPECT_EQ(run.listed[0].name, "A.MSG");
  EXPECT_EQ(run.listed[0].time, 7);
  EXPECT_EQ(run.listed[1].name, "D.MSG");
  // D and E both need a second look but share one pause; a pause for each would add up to 10'000.
  EXPECT_EQ(run.paused, 5'000);
  // The whole vector is compared, so the order counts, and B in state kNone must leave no line.
  EXPECT_EQ(run.told,
            (std::vector<std::string>{
                "tarnwick: left for a later pass, another process was writing it: C:\\IN\\C.MSG",
                dos::UnseenWriters("C:\\IN", true, 5'000),
                "tarnwick: left for a later pass, it was still changing: C:\\IN\\E.MSG"}));
}

TEST(MailListingTest, AFileTheHostCouldNotLookAtFailsTheListingAndNothingWaits) {
  // B has no entry in `seen`, so a listing that went on to look at it after A failed would throw.
  const Outcome failed = List({{"A.MSG", {"A.MSG"}}, {"B.MSG", {"B.MSG"}}},
                              {{"A.MSG", Seen(dos::SeenFile::kFailed)}}, {});
  EXPECT_FALSE(failed.ok);
  const Outcome quiet = List({{"A.MSG", {"A.MSG"}}}, {{"A.MSG", Seen(dos::SeenFile::kMail)}}, {});
  EXPECT_TRUE(quiet.ok);
  EXPECT_EQ(quiet.paused, 0);
  EXPECT_TRUE(quiet.told.empty());
}

}  // namespace
