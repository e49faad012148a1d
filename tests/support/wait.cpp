/*
 * Polls a condition against a steady clock, so changes to the system time do not move the limit;
 * even a zero limit looks once.
 */
#include "support/wait.h"

#include <chrono>
#include <thread>

namespace tw_test {

bool WaitUntil(const std::function<bool()>& done, double seconds, double nap) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::duration<double>(nap));
  }
  return done();
}

}  // namespace tw_test
