// Text between the program and Windows: code page 437 and UTF-16, written
// once for every host in dos/cp437_text.h.
#pragma once

#include "dos/cp437_text.h"
