#include "fail/raise.h"

#include "fail/line_mark.h"

namespace fail {

void Raise(uint8_t number, Where where) { throw Raised{ErrorCode(number), where, LastMark()}; }

void RaiseCode(uint16_t code, Where where) { throw Raised{code, where, LastMark()}; }

}  // namespace fail
