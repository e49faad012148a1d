// The name probe and the block copy with any one machine call failing: no
// empty file is left under a mail's name, a taken file keeps its content,
// and the file is whole in the source or in the destination.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/testing/faulty_dos.h"
#include "support/raised.h"
#include "transfer/block_copy.h"
#include "transfer/findout.h"
#include "transfer/machine.h"

namespace tw_transfer_test {
namespace {

// Runs `body` on a fresh tree with the k-th call failing, for every k until
// a run passes without its fault firing. `check` looks at the tree after a
// stop, once the machine has ended as it ends with the process.
template <typename Setup, typename Body, typename Check>
void EveryCallFailing(const char* action, Setup setup, Body body, Check check) {
  for (uint32_t k = 1;; ++k) {
    SCOPED_TRACE(std::string("call ") + std::to_string(k) + " " + action);
    Drives tree;
    setup(tree);
    bool stopped = false;
    uint32_t fired = 0;
    {
      const std::unique_ptr<dos::Dos> machine = tree.Machine();
      dos::FaultyDos faulty(*machine);
      ASSERT_TRUE(faulty.Configure("any#" + std::to_string(k) + "=" + action));
      MachineParts m(faulty);
      m.console.OPENCONSOLE();
      stopped = tw_test::RaisedBy([&] { body(m, faulty); }).has_value();
      (void)m.files.CloseAll();
      fired = faulty.faults_fired();
    }
    if (fired == 0) break;
    if (stopped) check(tree);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(FaultCleanup, ProbeLeavesNoEmptyCandidateAndKeepsTheTakenFile) {
  for (const char* action : {"code:5", "crit:02"}) {
    EveryCallFailing(
        action, [](Drives& t) { t.Write("d/0000012A.MSG", "content"); },
        [](MachineParts& m, dos::Dos&) {
          fail::NoStepCheck step;
          std::string D = "D:\\0000012A.MSG";
          int16_t TEMP = 0;
          transfer::FINDOUT(m.files, step, "D:", "0000012A.MSG", D, TEMP);
        },
        [](Drives& t) {
          EXPECT_EQ(t.Count("d"), 1u);
          EXPECT_EQ(t.Read("d/0000012A.MSG"), "content");
        });
  }
}

TEST(FaultCleanup, CopyLeavesTheFileWholeInOnePlaceAndNothingEmpty) {
  const std::string bytes(transfer::kBlockSize + 5, 'x');
  for (const char* action : {"code:5", "crit:02"}) {
    EveryCallFailing(
        action, [&](Drives& t) { t.Write("c/SRC.MSG", bytes); },
        [](MachineParts& m, dos::Dos& dos) {
          fail::NoStepCheck step;
          transfer::FILECOPY(m.files, m.console, dos, step, "C:\\SRC.MSG", "D:\\DST.MSG");
        },
        [&](Drives& t) {
          // Whole in the source, or in the destination, or (stopped after
          // the copy was published, before the source went) in both, which
          // the next run recognises as delivered; never a part or an empty
          // file under the copy's name.
          const bool copied = t.Count("d") != 0;
          if (copied) {
            EXPECT_EQ(t.Visible("d"), std::vector<std::string>{"DST.MSG"});
            EXPECT_TRUE(t.Read("d/DST.MSG") == bytes);
          }
          if (t.Exists("c/SRC.MSG")) {
            EXPECT_TRUE(t.Read("c/SRC.MSG") == bytes);
          } else {
            EXPECT_TRUE(copied);
          }
          if (!t.Exists("c/SRC.MSG")) return;
          const std::unique_ptr<dos::Dos> next = t.Machine();
          MachineParts again(*next);
          again.console.OPENCONSOLE();
          fail::NoStepCheck step;
          transfer::FILECOPY(again.files, again.console, *next, step, "C:\\SRC.MSG", "D:\\DST.MSG");
          EXPECT_FALSE(t.Exists("c/SRC.MSG"));
          EXPECT_EQ(t.Visible("d"), std::vector<std::string>{"DST.MSG"});
          EXPECT_TRUE(t.Read("d/DST.MSG") == bytes);
        });
  }
}

}  // namespace
}  // namespace tw_transfer_test
