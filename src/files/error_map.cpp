/*
 * Turns the codes of refused create, rename and delete calls into error numbers; each function has
 * a default, so an unlisted code still gets one.
 */
#include "files/error_map.h"

#include "fail/errors.h"

namespace files {

uint8_t CreateNumber(uint16_t code, fail::Extended ext) {
  switch (code) {
    case dos::kAccessDenied:
      // Without an extended error the causes of a refusal cannot be told apart, and it counts as
      // too many files.
      return (!ext.present || ext.code == dos::kExtCannotMake) ? fail::kTooManyFiles
                                                               : fail::kPathFileAccessError;
    case dos::kFileNotFound:
      return fail::kFileNotFound;
    case dos::kTooManyOpenFiles:
      // No handle left for the new file: said as such.
      return fail::kTooManyFiles;
    default:
      return fail::kPathFileAccessError;
  }
}

uint8_t RenameNumber(uint16_t code) {
  switch (code) {
    case dos::kFileNotFound:
      return fail::kFileNotFound;
    case dos::kPathNotFound:
      return fail::kPathNotFound;
    case dos::kAccessDenied:
      // A refused rename is taken to mean that the new name exists.
      return fail::kFileAlreadyExists;
    case dos::kNotSameDevice:
      return fail::kRenameAcrossDisks;
    default:
      return fail::kIllegalFunctionCall;
  }
}

uint8_t DeleteNumber(uint16_t code) {
  return code == dos::kAccessDenied ? fail::kPathFileAccessError : fail::kFileNotFound;
}

}  // namespace files
