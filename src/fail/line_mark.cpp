/*
 * Holds one process-wide mark without locking; scoped marks must nest, as each destructor restores
 * what its constructor saw.
 */
#include "fail/line_mark.h"

namespace fail {
namespace {

uint16_t last_mark = 0;

}  // namespace

uint16_t LastMark() { return last_mark; }

void PassMark(uint16_t mark) { last_mark = mark; }

ScopedMark::ScopedMark(uint16_t mark) : outer_(last_mark) { last_mark = mark; }

ScopedMark::~ScopedMark() { last_mark = outer_; }

}  // namespace fail
