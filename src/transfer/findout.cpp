#include "transfer/findout.h"

#include "transfer/abandon.h"

namespace transfer {

std::string AlternativeName(const std::string& PROCESSTODIR, const std::string& A1, int16_t k) {
  const std::string rest = A1.size() > 1 ? A1.substr(1, 11) : std::string();
  return PROCESSTODIR + "\\" + static_cast<char>('0' + k) + rest;
}

namespace {

// Stage k: test the current candidate, and move on to the k-th alternative
// when it is taken.
void Stage(files::FileLayer& files, fail::StepCheck& check, const std::string& PROCESSTODIR,
           const std::string& A1, std::string& D, int16_t& TEMP, int16_t k,
           std::vector<std::string>* taken) {
  // A stop inside a stage leaves no empty candidate behind: the stage would
  // have removed it, and an empty file under a mail's name in the
  // destination looks like a delivered one. A taken candidate keeps its
  // content.
  Abandon abandon(files, {kProbeNumber}, D);

  // Open the candidate; a missing one is created with length zero.
  check.BeforeStep();
  files.OPENBINARY(D, kProbeNumber);

  // Content means taken.
  check.BeforeStep();
  if (files.FILELENGTH(kProbeNumber) > 0) {
    TEMP = k;
    if (taken != nullptr) taken->push_back(D);
    files.CLOSEFILES({kProbeNumber});
  }

  // Closing a number already closed does nothing.
  check.BeforeStep();
  files.CLOSEFILES({kProbeNumber});

  // A free candidate: remove the empty file the open made or found.
  check.BeforeStep();
  if (TEMP != k) files.DELETEFILE(D);

  // A taken candidate: try the next alternative.
  check.BeforeStep();
  if (TEMP == k) D = AlternativeName(PROCESSTODIR, A1, k);
}

}  // namespace

// Five stages, no early exit: after the first taken candidate every later
// stage tests the current name again, so the result is the first free name
// of listed name, digit 1, 2, 3, 4 (or the untested digit-5 name).
void FINDOUT(files::FileLayer& files, fail::StepCheck& check, const std::string& PROCESSTODIR,
             const std::string& A1, std::string& D, int16_t& TEMP,
             std::vector<std::string>* taken) {
  for (int16_t k = 1; k <= 5; ++k) Stage(files, check, PROCESSTODIR, A1, D, TEMP, k, taken);
}

}  // namespace transfer
