// The date and time carry-over of a copy: a set file time whose packed words
// are those that a get just returned for another handle gives the file that
// file's exact host time, so that a moved file keeps its exact age and the
// next stage's oldest-first order stays true. `Stamp` is the host's exact
// time of a file.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace dos {

template <class Stamp>
class TimeCarry {
 public:
  // A get file time on `handle` returned these words for this exact time.
  void Got(Handle handle, uint16_t time, uint16_t date, Stamp exact) {
    last_ = Last{true, handle, time, date, exact};
  }
  // The exact time a set on `handle` of these words carries over, if any.
  bool ExactFor(Handle handle, uint16_t time, uint16_t date, Stamp& exact) const {
    if (!last_.valid || last_.handle == handle || last_.time != time || last_.date != date) {
      return false;
    }
    exact = last_.exact;
    return true;
  }

 private:
  struct Last {
    bool valid = false;
    Handle handle = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    Stamp exact{};
  } last_;
};

}  // namespace dos
