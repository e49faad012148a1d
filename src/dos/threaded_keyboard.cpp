#include "dos/threaded_keyboard.h"

#include "dos/keyboard_hook.h"

namespace dos {

void ThreadedKeyboard::Start() {
  if (started_) return;
  started_ = true;
  input_ = Open();
}

void ThreadedKeyboard::install_hook() {
  Start();
  if (installed_) return;
  installed_ = true;
  if (input_) TakeInput();
  StartReader();
  requests_.armed.store(1);
}

void ThreadedKeyboard::remove_hook() {
  requests_.armed.store(0);
  StopReader();
  if (installed_ && input_) {
    GiveBackInput();
    std::lock_guard<std::mutex> lock(mutex_);
    GiveBack(type_ahead_);
  }
  installed_ = false;
  if (started_) Close();
  started_ = false;
}

void ThreadedKeyboard::release() {
  StopReader();
  if (installed_ && input_) GiveBackInput();
}

void ThreadedKeyboard::reclaim() {
  if (!installed_) return;
  if (input_) TakeInput();
  StartReader();
}

void ThreadedKeyboard::StartReader() {
  if (!input_ || reader_.joinable()) return;
  ResetReader();
  reader_ = std::thread([this] { ReadKeys(); });
}

void ThreadedKeyboard::StopReader() {
  if (!reader_.joinable()) return;
  StopReading();
  reader_.join();
}

void ThreadedKeyboard::Offer(uint8_t key, uint8_t hooked) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (HookKey(requests_, hooked, echo_offered_) && type_ahead_.size() < kTypeAheadKeys) {
    type_ahead_.push_back(key);
  }
}

void ThreadedKeyboard::InputEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  input_ended_ = true;
}

void ThreadedKeyboard::wait_for_request() {
  notify_before_wait();
  while (requests_.pending.load(std::memory_order_acquire) == 0) {
    if (!WaitForWake()) return;
  }
}

void ThreadedKeyboard::discard_type_ahead() {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ahead_.clear();
  if (input_) FlushInput();
}

int ThreadedKeyboard::read_key() {
  notify_before_wait();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!type_ahead_.empty()) {
        const int key = type_ahead_.front();
        type_ahead_.pop_front();
        return key;
      }
      if (input_ended_ || !reader_.joinable()) return -1;
    }
    if (Ending()) return -1;
    // The key wait may be stopped for a while too.
    if (requests_.suspend_requested.exchange(0)) {
      suspend();
      continue;
    }
    if (!WaitForWake()) return -1;
  }
}

}  // namespace dos
