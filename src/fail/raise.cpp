#include "fail/raise.h"

namespace fail {

void Raise(uint8_t number, Where where) { throw Stop{ErrorCode(number), where}; }

void RaiseCode(uint16_t code, Where where) { throw Stop{code, where}; }

}  // namespace fail
