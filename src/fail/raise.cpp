/*
 * Each raise reads LastMark while building the exception, before unwinding runs any ScopedMark
 * destructor that would put back an outer mark.
 */
#include "fail/raise.h"

#include <utility>

#include "fail/line_mark.h"

namespace fail {

void Raise(uint8_t number, Where where) { throw Raised{ErrorCode(number), where, LastMark()}; }

void RaiseWith(uint8_t number, std::string detail, Where where) {
  throw Raised{ErrorCode(number), where, LastMark(), std::move(detail)};
}

void RaiseCode(uint16_t code, Where where) { throw Raised{code, where, LastMark()}; }

}  // namespace fail
