// The keyboard whose keys a reader thread brings: the hook's life in the
// host's calls, the keys through the hook into the type-ahead buffer of 15,
// the key wait and its ends, and the keys left at the end handed back.
#include "dos/threaded_keyboard.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "dos/keyboard_hook.h"

namespace {

// A host whose input is what the test types; it logs the calls the
// keyboard makes of it.
class FakeKeyboard final : public dos::ThreadedKeyboard {
 public:
  explicit FakeKeyboard(bool input, bool echo_offered = false)
      : ThreadedKeyboard(echo_offered), input_(input) {}
  ~FakeKeyboard() override { remove_hook(); }

  void Type(const std::string& keys) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (char key : keys) typed_.push_back(static_cast<uint8_t>(key));
    changed_.notify_all();
  }
  void EndInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  void suspend() override {
    log += "suspend ";
    Type("z");
  }

  std::string log;  // the calls of the main thread, in order
  std::string given_back;
  bool ending = false;

 private:
  bool Open() override {
    log += "open ";
    return input_;
  }
  void Close() override { log += "close "; }
  void TakeInput() override { log += "take "; }
  void GiveBackInput() override { log += "give "; }
  void GiveBack(std::deque<uint8_t>& keys) override {
    given_back.assign(keys.begin(), keys.end());
    keys.clear();
  }
  void ReadKeys() override {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || ended_ || !typed_.empty(); });
      if (stop_) return;
      while (!typed_.empty()) {
        const uint8_t key = typed_.front();
        typed_.pop_front();
        Offer(key);
      }
      if (ended_) InputEnded();
      woken_ = true;
      wake_.notify_all();
      if (ended_) return;
    }
  }
  void ResetReader() override {
    log += "reader ";
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  void StopReading() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  bool WaitForWake() override {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return woken_; });
    woken_ = false;
    return true;
  }
  bool Ending() override { return ending; }
  void FlushInput() override { log += "flush "; }

  bool input_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable wake_;
  std::deque<uint8_t> typed_;
  bool stop_ = false;
  bool ended_ = false;
  bool woken_ = false;
};

TEST(ThreadedKeyboard, TheHooksLifeTakesAndGivesBackTheInput) {
  const struct {
    bool input;
    const char* log;
  } cases[] = {
      // In at the first check, out and in again around the listing, out at the end.
      {true, "open take reader give take reader give close "},
      // Without input only the break key's handlers come and go.
      {false, "open close "},
  };
  for (const auto& c : cases) {
    FakeKeyboard keyboard(c.input);
    keyboard.Start();
    keyboard.install_hook();
    keyboard.install_hook();
    EXPECT_EQ(keyboard.requests().armed.load(), 1);
    keyboard.release();
    keyboard.reclaim();
    keyboard.remove_hook();
    EXPECT_EQ(keyboard.requests().armed.load(), 0);
    EXPECT_EQ(keyboard.log, c.log);
  }
}

TEST(ThreadedKeyboard, TheTypeAheadKeepsFifteenKeysInOrder) {
  FakeKeyboard keyboard(true);
  keyboard.install_hook();
  std::string keys;
  for (char key = 'a'; key < 'a' + 20; ++key) keys += key;
  // The pause key last: once it is seen, every key before it was offered.
  keyboard.Type(keys + "\x13");
  keyboard.wait_for_request();
  EXPECT_EQ(keyboard.requests().pause_toggle.load(), 1);
  for (size_t i = 0; i < dos::ThreadedKeyboard::kTypeAheadKeys; ++i) {
    EXPECT_EQ(keyboard.read_key(), keys[i]) << i;
  }
  keyboard.EndInput();
  EXPECT_EQ(keyboard.read_key(), -1);  // the others were dropped, and no key comes
}

TEST(ThreadedKeyboard, TheEchoKeyTogglesEchoOnlyWithAPrinter) {
  for (const bool printer : {true, false}) {
    FakeKeyboard keyboard(true, printer);
    keyboard.install_hook();
    keyboard.Type("\x10");
    // Passed on either way, as Ctrl+PrtSc is.
    EXPECT_EQ(keyboard.read_key(), dos::kEchoKey);
    EXPECT_EQ(keyboard.requests().echo_toggle.load(), printer ? 1 : 0);
  }
}

TEST(ThreadedKeyboard, TheKeyWaitWaitsForAKeyAndThroughAStop) {
  FakeKeyboard keyboard(true);
  keyboard.install_hook();
  int flushes = 0;
  keyboard.before_wait = [&] { ++flushes; };
  keyboard.requests().suspend_requested.store(1);
  EXPECT_EQ(keyboard.read_key(), 'z');  // typed after the stop
  EXPECT_EQ(keyboard.log, "open take reader suspend ");
  EXPECT_EQ(flushes, 1);
}

TEST(ThreadedKeyboard, TheKeyWaitEndsWhenNoKeyCanCome) {
  const struct {
    const char* why;
    bool input;
    bool hooked;
    bool ending;
    bool ended;
  } cases[] = {
      {"no input", false, true, false, false},
      {"no hook, no reader", true, false, false, false},
      {"the host asks to end", true, true, true, false},
      {"the input ended", true, true, false, true},
  };
  for (const auto& c : cases) {
    FakeKeyboard keyboard(c.input);
    keyboard.Start();
    if (c.hooked) keyboard.install_hook();
    keyboard.ending = c.ending;
    if (c.ended) keyboard.EndInput();
    EXPECT_EQ(keyboard.read_key(), -1) << c.why;
  }
}

TEST(ThreadedKeyboard, DiscardedKeysAreGoneAndTheRestIsGivenBackAtTheEnd) {
  FakeKeyboard keyboard(true);
  keyboard.install_hook();
  keyboard.Type("ab\x13");
  keyboard.wait_for_request();
  keyboard.discard_type_ahead();
  EXPECT_EQ(keyboard.log, "open take reader flush ");
  keyboard.requests().pending.store(0);
  keyboard.Type("cd\x13");
  keyboard.wait_for_request();
  keyboard.remove_hook();
  EXPECT_EQ(keyboard.given_back, "cd");
}

}  // namespace
