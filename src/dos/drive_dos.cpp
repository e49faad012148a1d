/*
 * Turns a DOS code into the reason text for a failure record, preferring the extended error.
 */
#include "dos/drive_dos.h"

namespace dos {

const char* FixedReasonOfCode(uint16_t code, uint16_t extended, const CodeTexts& texts) {
  // Checked before the code: a taken name comes as code 5 with extended error 80, and would
  // otherwise read as plain access denied.
  if (extended == kExtFileExists) return "File exists (another process took the name)";
  if (extended == kExtLockViolation) return "another run holds the folder";
  switch (code) {
    case kFileNotFound:
      return texts.file_not_found;
    case kPathNotFound:
      return texts.path_not_found;
    case kTooManyOpenFiles:
      return texts.too_many_open_files;
    case kAccessDenied:
      return texts.access_denied;
    case kInvalidHandle:
      return texts.invalid_handle;
    case kNotSameDevice:
      return "the two names are on different drives";
    case kNoMoreFiles:
      return "no more files";
    default:
      return nullptr;
  }
}

std::string ReasonOfCode(uint16_t code, uint16_t extended, const CodeTexts& texts) {
  if (const char* fixed = FixedReasonOfCode(code, extended, texts)) return fixed;
  // Code 99, for example, gives "DOS error 99".
  return "DOS error " + std::to_string(code);
}

}  // namespace dos
