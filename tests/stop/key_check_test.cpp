// The check before each step over the test keyboard: the hook's rules, the
// order of the requests, the pause and the break stop.
#include "stop/key_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dos/keyboard_hook.h"
#include "dos/testing/keyboard_fake.h"
#include "support/raised.h"

namespace {

using dos::kEchoKey;
using dos::kPauseKey;

class KeyCheckTest : public testing::Test {
 protected:
  dos::FakeKeyboard keyboard;
  int echo_switches = 0;
  stop::KeyCheck check{keyboard, [this] { ++echo_switches; }};

  long Count(const char* call) {
    return std::count(keyboard.calls.begin(), keyboard.calls.end(), call);
  }
};

TEST_F(KeyCheckTest, FirstCheckPutsTheHookInPlaceAndEarlierBreaksDoNothing) {
  keyboard.Break();
  keyboard.Type(kPauseKey);
  EXPECT_FALSE(keyboard.hook_installed());
  EXPECT_NO_RAISE(check.BeforeStep());
  EXPECT_TRUE(keyboard.hook_installed());
  EXPECT_NO_RAISE(check.BeforeStep());
  EXPECT_EQ(Count("install"), 1);
  EXPECT_EQ(Count("wait"), 0);
  // Before the hook the pause key was just a key.
  EXPECT_EQ(keyboard.type_ahead().size(), 1u);
}

TEST_F(KeyCheckTest, BreakStopsAtTheNextStepAndDiscardsTypedKeys) {
  check.BeforeStep();
  keyboard.Type('a');
  keyboard.Break();
  EXPECT_RAISES(check.BeforeStep(), fail::kBreakCode);
  EXPECT_TRUE(keyboard.type_ahead().empty());
  // Taken once: the next step goes on.
  EXPECT_NO_RAISE(check.BeforeStep());
}

TEST_F(KeyCheckTest, EchoKeyTogglesEchoAndIsPassedOn) {
  check.BeforeStep();
  keyboard.Type(kEchoKey);
  EXPECT_NO_RAISE(check.BeforeStep());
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
  check.BeforeStep();
  keyboard.Type(kPauseKey);
  bool waited = false;
  keyboard.on_wait.push_back([&](dos::FakeKeyboard& k) {
    waited = true;
    EXPECT_TRUE(check.paused());
    k.Type(kPauseKey);  // the pause key again does nothing while paused
  });
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type('x'); });
  EXPECT_NO_RAISE(check.BeforeStep());
  EXPECT_TRUE(waited);
  EXPECT_FALSE(check.paused());
  EXPECT_TRUE(keyboard.on_wait.empty());       // the pause key alone did not end the wait
  EXPECT_TRUE(keyboard.type_ahead().empty());  // the resuming keys are swallowed
}

TEST_F(KeyCheckTest, BreakWhilePausedResumesInsteadOfStopping) {
  check.BeforeStep();
  keyboard.Type(kPauseKey);
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Break(); });
  EXPECT_NO_RAISE(check.BeforeStep());
  EXPECT_FALSE(check.paused());
  keyboard.Break();
  EXPECT_RAISES(check.BeforeStep(), fail::kBreakCode);
}

TEST_F(KeyCheckTest, EchoKeyWhilePausedTogglesEchoAndResumes) {
  check.BeforeStep();
  keyboard.Type(kPauseKey);
  keyboard.on_wait.push_back([](dos::FakeKeyboard& k) { k.Type(kEchoKey); });
  EXPECT_NO_RAISE(check.BeforeStep());
  EXPECT_EQ(echo_switches, 1);
  EXPECT_FALSE(check.paused());
  EXPECT_TRUE(keyboard.type_ahead().empty());
}

TEST_F(KeyCheckTest, RequestsAreTakenEchoThenPauseThenBreak) {
  check.BeforeStep();
  // All three before one step: echo is switched, the pause is cleared by the
  // break, and the run stops without waiting.
  keyboard.Type(kEchoKey);
  keyboard.Type(kPauseKey);
  keyboard.Break();
  EXPECT_RAISES(check.BeforeStep(), fail::kBreakCode);
  EXPECT_EQ(echo_switches, 1);
  EXPECT_EQ(Count("wait"), 0);
  EXPECT_FALSE(check.paused());
}

TEST_F(KeyCheckTest, PassesTheStepsMarkAndHandsTheHooksOver) {
  check.BeforeStep(265);
  check.BeforeStep(270);
  check.BeforeStep();
  EXPECT_EQ(fail::LastMark(), 270);
  check.ReleaseHooks();
  keyboard.Break();  // goes to the command interpreter, not to the run
  check.ReclaimHooks();
  EXPECT_NO_RAISE(check.BeforeStep());
  EXPECT_EQ(Count("release"), 1);
  EXPECT_EQ(Count("reclaim"), 1);
}

}  // namespace
