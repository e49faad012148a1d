// The report line marks. The procedures that own a line mark declare it as
// they run: the run driver passes mark 1 at its first step, the argument
// splitter passes its own mark at each step, and the block copy holds its
// mark for as long as it runs. A raise records the mark passed last, so the
// report's line number follows from the code, never from where it lies.
//
// Like the runtime's current line, the mark is one value for the process.
#pragma once

#include <cstdint>

namespace fail {

// The mark passed last; 0 before any.
uint16_t LastMark();
// Passes a mark: it is the last one from now on.
void PassMark(uint16_t mark);

// Passes a mark for the life of a procedure and, when the procedure ends,
// normally or while a raise unwinds it, puts back the mark that was passed
// before it.
class ScopedMark {
 public:
  explicit ScopedMark(uint16_t mark);
  ~ScopedMark();
  ScopedMark(const ScopedMark&) = delete;
  ScopedMark& operator=(const ScopedMark&) = delete;

 private:
  uint16_t outer_;
};

}  // namespace fail
