/*
 * Plays the keyboard from a script: waiting methods run on_wait events, which type keys or press
 * break through the hook rules until the wait is satisfied.
 */
#include "dos/testing/keyboard_fake.h"

#include <stdexcept>

#include "dos/keyboard_hook.h"

namespace dos {

void FakeKeyboard::Type(uint8_t key) {
  if (HookKey(requests_, key, echo_offered_)) type_ahead_.push_back(key);
}

void FakeKeyboard::Break() { HookBreak(requests_); }

void FakeKeyboard::install_hook() {
  calls.push_back("install");
  installed_ = true;
  requests_.armed = 1;
}

void FakeKeyboard::remove_hook() {
  calls.push_back("remove");
  installed_ = false;
  requests_.armed = 0;
}

void FakeKeyboard::release() {
  calls.push_back("release");
  requests_.armed = 0;
}

void FakeKeyboard::reclaim() {
  calls.push_back("reclaim");
  // release leaves installed_ set, so only a hook still in place is armed again.
  requests_.armed = installed_ ? 1 : 0;
}

void FakeKeyboard::RunNextEvent() {
  if (on_wait.empty()) throw std::logic_error("FakeKeyboard: a wait with no scripted event");
  // Taken off the queue before it runs, so an event may add events or wait itself.
  auto event = std::move(on_wait.front());
  on_wait.pop_front();
  event(*this);
}

void FakeKeyboard::wait_for_request() {
  calls.push_back("wait");
  notify_before_wait();
  while (!requests_.pending) RunNextEvent();
}

void FakeKeyboard::discard_type_ahead() {
  calls.push_back("discard");
  type_ahead_.clear();
}

int FakeKeyboard::read_key() {
  calls.push_back("read");
  notify_before_wait();
  while (type_ahead_.empty()) {
    // Unlike wait_for_request, an exhausted script is an answer here, not an exception.
    if (on_wait.empty()) return -1;  // nobody will ever type
    RunNextEvent();
  }
  const int key = type_ahead_.front();
  type_ahead_.pop_front();
  return key;
}

}  // namespace dos
