// The one line on the host's error stream that names what stopped a run:
// the file and the host's reason, beside the report, which stays as it is.
#pragma once

#include <string>

#include "dos/cause.h"
#include "fail/raise.h"

namespace stop {

// "tarnwick: " and what failed: the listing's failure when the source could
// not be listed (every stop after it follows from it), else what the program
// found itself, else the machine's failed call, else the error's own text.
// Empty for the break stop, which the user asked for.
std::string CauseLine(const fail::Raised& raised, const dos::Cause& failure,
                      const dos::Cause& listing);

// "cannot open D:\OUT\X.MSG (/srv/out/x.msg): No such file or directory"
std::string CauseText(const dos::Cause& cause);

}  // namespace stop
