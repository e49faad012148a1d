// Waiting on what can be observed: a condition polled until it holds, with
// a generous time limit, in place of a fixed pause.
#pragma once

#include <functional>

namespace tw_test {

// Polls `done` every `nap` seconds until it holds (true) or `seconds` pass
// (false, after one last look).
bool WaitUntil(const std::function<bool()>& done, double seconds, double nap = 0.05);

}  // namespace tw_test
