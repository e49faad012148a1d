// A keyboard whose keys a reader thread takes from the host's terminal or
// console: each key goes through the hook rules, which set the request
// flags, or into the type-ahead buffer, so that the check before each step
// costs no system call. The hook's life is the same on every host: put in
// place at the first check (the input taken into the keyboard's modes, the
// reader started, the break key armed), taken out around the listing
// command, and out at the end, the input given back as it was. Without
// input (no terminal, no console) there are no keys, and the host's break
// key is the only request. The host gives the calls below.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "dos/keyboard.h"

namespace dos {

class ThreadedKeyboard : public Keyboard {
 public:
  ThreadedKeyboard(const ThreadedKeyboard&) = delete;
  ThreadedKeyboard& operator=(const ThreadedKeyboard&) = delete;

  // At program start: the host's break key in place (with no effect until
  // the hook is in place), and its input found.
  void Start();

  void install_hook() override;
  void remove_hook() override;
  void release() override;
  void reclaim() override;
  void wait_for_request() override;
  void discard_type_ahead() override;
  int read_key() override;

  // The BIOS keeps 15 keys; later ones are dropped, as it drops them.
  static constexpr size_t kTypeAheadKeys = 15;

 protected:
  // `echo_offered`: a printer is attached, so that the echo key toggles echo.
  explicit ThreadedKeyboard(bool echo_offered) : echo_offered_(echo_offered) {}
  // The host's destructor calls remove_hook.
  ~ThreadedKeyboard() override = default;

  // The break key's handlers in place; whether there is input to read keys
  // from. Close takes the handlers out again.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The input in the keyboard's modes (keys one at a time, no echo), and
  // back as it was at start.
  virtual void TakeInput() = 0;
  virtual void GiveBackInput() = 0;
  // At the end: the keys typed that the run did not use, for a host that
  // hands them on (it takes out what it handed on).
  virtual void GiveBack(std::deque<uint8_t>& keys) { (void)keys; }
  // The reader's thread runs ReadKeys until StopReading makes it return;
  // ResetReader comes before each start, so that no stop or wake of an
  // earlier reader is left over.
  virtual void ReadKeys() = 0;
  virtual void ResetReader() = 0;
  virtual void StopReading() = 0;
  // Blocks until the reader or the break key wakes the waiting thread;
  // false when it cannot wait.
  virtual bool WaitForWake() = 0;
  // The host asked the process to end: no key wait then.
  virtual bool Ending() = 0;
  // Throws away the keys the host's input holds still.
  virtual void FlushInput() = 0;

  // From the reader: a key, which the hook sees as `hooked`; the end of the
  // input (no key will come any more). The reader wakes the waiting thread
  // itself.
  void Offer(uint8_t key) { Offer(key, key); }
  void Offer(uint8_t key, uint8_t hooked);
  void InputEnded();

  bool echo_offered() const { return echo_offered_; }
  bool has_input() const { return input_; }
  bool installed() const { return installed_; }
  bool reading() const { return reader_.joinable(); }
  void StartReader();
  void StopReader();

 private:
  bool echo_offered_;
  bool input_ = false;
  bool started_ = false;
  bool installed_ = false;

  std::mutex mutex_;
  std::deque<uint8_t> type_ahead_;
  bool input_ended_ = false;
  std::thread reader_;
};

}  // namespace dos
