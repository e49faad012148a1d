// The activity log: one line appended to TARNWICK.LOG in the current
// directory for every file moved and one when the list is exhausted, while
// logging is on. The file is opened and closed for each entry, so a stop of
// the run never leaves it open. With logging off it is not touched.
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "fail/raise.h"
#include "files/file_layer.h"

namespace activity {

constexpr const char* kLogName = "TARNWICK.LOG";
constexpr int32_t kLogNumber = 3;

// At DONEALREADY: the "Moved" entry for the listed name A1.
void LogMoved(files::FileLayer& files, dos::Dos& dos, const std::string& LOGER,
              const std::string& PROCESSFROMDIR, const std::string& A1,
              const std::string& PROCESSTODIR, fail::Where where = fail::Where::current());

// At FINISHEDTHISONE: the "Nothing left to move" entry.
void LogNothingLeft(files::FileLayer& files, dos::Dos& dos, const std::string& LOGER,
                    fail::Where where = fail::Where::current());

}  // namespace activity
