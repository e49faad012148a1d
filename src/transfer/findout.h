// FINDOUT: makes the destination name free before a file is moved. A name
// that holds a file with content is taken; an empty or missing one is free
// (an empty file in the way is deleted). A taken name is replaced by the
// listed name with a digit 1 to 5 in place of its first character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fail/step_check.h"
#include "files/file_layer.h"

namespace transfer {

// The file number of the test open; never left open.
constexpr int32_t kProbeNumber = 99;

// The alternative name of stage k: PROCESSTODIR + "\" + the digit k +
// characters 2 to 12 of A1 (as many of them as exist).
std::string AlternativeName(const std::string& PROCESSTODIR, const std::string& A1, int16_t k);

// Works on the run driver's variables: reads PROCESSTODIR and A1, reads and
// changes D and TEMP (TEMP is 0 on entry and ends as the last stage that
// found its candidate taken). Always runs all five stages. `taken`, when
// given, gets the names the stages found taken, in the order found: where an
// earlier run may have delivered the file already.
void FINDOUT(files::FileLayer& files, fail::StepCheck& check, const std::string& PROCESSTODIR,
             const std::string& A1, std::string& D, int16_t& TEMP,
             std::vector<std::string>* taken = nullptr);

}  // namespace transfer
