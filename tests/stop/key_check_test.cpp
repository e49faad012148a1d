// The check before each step over the test keyboard: the hook's rules, the
// order of the requests, the pause and the break stop.
#include "stop/key_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dos/testing/keyboard_fake.h"
#include "dos/keyboard_hook.h"

namespace {

using dos::kEchoKey;
using dos::kPauseKey;

class KeyCheckTest : public testing::Test {
 protected:
  dos::FakeKeyboard keyboard;
  int echo_switches = 0;
  stop::KeyCheck check{keyboard, [this] { ++echo_switches; }};

  // Runs one step's check; the break stop's reason, or 0.
  uint16_t Step(uint16_t mark = 0) {
    try {
      check.BeforeStep(mark);
    } catch (const fail::Raised& stop) {
      return stop.reason;
    }
    return 0;
  }
  long Count(const char* call) {
    return std::count(keyboard.calls.begin(), keyboard.calls.end(), call);
  }
};

TEST_F(KeyCheckTest, FirstCheckPutsTheHookInPlaceAndEarlierBreaksDoNothing) {
  keyboard.Break();
  keyboard.Type(kPauseKey);
  EXPECT_FALSE(keyboard.hook_installed());
  EXPECT_EQ(Step(), 0);
  EXPECT_TRUE(keyboard.hook_installed());
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Count("install"), 1);
  EXPECT_EQ(Count("wait"), 0);
  // Before the hook the pause key was just a key.
  EXPECT_EQ(keyboard.type_ahead().size(), 1u);
}

TEST_F(KeyCheckTest, BreakStopsAtTheNextStepAndDiscardsTypedKeys) {
  Step();
  keyboard.Type('a');
  keyboard.Break();
  EXPECT_EQ(Step(), fail::kBreakCode);
  EXPECT_TRUE(keyboard.type_ahead().empty());
  // Taken once: the next step goes on.
  EXPECT_EQ(Step(), 0);
}

TEST_F(KeyCheckTest, EchoKeyTogglesEchoAndIsPassedOn) {
  Step();
  keyboard.Type(kEchoKey);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(echo_switches, 1);
  ASSERT_EQ(keyboard.type_ahead().size(), 1u);
  EXPECT_EQ(keyboard.type_ahead().front(), kEchoKey);
}

TEST_F(KeyCheckTest, EchoKeyWithoutPrinterIsAnOrdinaryKey) {
  dos::FakeKeyboard plain(/*echo_offered=*/false);
  int switches = 0;
  stop::KeyCheck c(plain, [&] { ++switches; });
  c.BeforeStep();
  plain.Type(kEchoKey);
  c.BeforeStep();
  EXPECT_EQ(switches, 0);
  EXPECT_EQ(plain.type_ahead().size(), 1u);
}

TEST_F(KeyCheckTest, PauseHoldsTheStepUntilAnotherKey) {
  Step();
  keyboard.Type(kPauseKey);
  bool waited = false;
  keyboard.on_wait.push_back([&](dos::FakeKeyboard& k) {
    waited = true;
    EXPECT_TRUE(check.paused());
    k.Type(kPauseKey);  // the pause key again does nothing while paused
  });
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type('x'); });
  EXPECT_EQ(Step(), 0);
  EXPECT_TRUE(waited);
  EXPECT_FALSE(check.paused());
  EXPECT_TRUE(keyboard.on_wait.empty());  // the pause key alone did not end the wait
  EXPECT_TRUE(keyboard.type_ahead().empty());  // the resuming keys are swallowed
}

TEST_F(KeyCheckTest, BreakWhilePausedResumesInsteadOfStopping) {
  Step();
  keyboard.Type(kPauseKey);
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Break(); });
  EXPECT_EQ(Step(), 0);
  EXPECT_FALSE(check.paused());
  keyboard.Break();
  EXPECT_EQ(Step(), fail::kBreakCode);
}

TEST_F(KeyCheckTest, EchoKeyWhilePausedTogglesEchoAndResumes) {
  Step();
  keyboard.Type(kPauseKey);
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type(kEchoKey); });
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(echo_switches, 1);
  EXPECT_FALSE(check.paused());
  EXPECT_TRUE(keyboard.type_ahead().empty());
}

TEST_F(KeyCheckTest, RequestsAreTakenEchoThenPauseThenBreak) {
  Step();
  // All three before one step: echo is switched, the pause is cleared by the
  // break, and the run stops without waiting.
  keyboard.Type(kEchoKey);
  keyboard.Type(kPauseKey);
  keyboard.Break();
  EXPECT_EQ(Step(), fail::kBreakCode);
  EXPECT_EQ(echo_switches, 1);
  EXPECT_EQ(Count("wait"), 0);
  EXPECT_FALSE(check.paused());
}

TEST_F(KeyCheckTest, PassesTheStepsMarkAndHandsTheHooksOver) {
  Step(265);
  Step(270);
  Step();
  EXPECT_EQ(fail::LastMark(), 270);
  check.ReleaseHooks();
  keyboard.Break();  // goes to the command interpreter, not to the run
  check.ReclaimHooks();
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Count("release"), 1);
  EXPECT_EQ(Count("reclaim"), 1);
}

}  // namespace
