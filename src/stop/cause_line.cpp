/*
 * Words the host's error line for a stop. CauseLine takes the first source that has something to
 * say, so the order of its tests is the order of precedence, and CauseText builds the sentence
 * from a cause, skipping empty parts.
 */
#include "stop/cause_line.h"

#include "fail/errors.h"
#include "fail/message_table.h"

namespace stop {
namespace {

std::string Named(const std::string& dos_path, const std::string& host_path) {
  // The host path is added only when it differs from the DOS path, so no name appears twice.
  if (host_path.empty() || host_path == dos_path) return dos_path;
  return dos_path + " (" + host_path + ")";
}

}  // namespace

std::string CauseText(const dos::Cause& cause) {
  std::string text = "cannot ";
  text += cause.doing;
  if (!cause.dos_path.empty()) {
    text += ' ';
    text += Named(cause.dos_path, cause.host_path);
  }
  if (!cause.dos_to.empty()) {
    text += " to ";
    text += Named(cause.dos_to, cause.host_to);
  }
  if (!cause.reason.empty()) {
    text += ": ";
    text += cause.reason;
  }
  return text;
}

std::string CauseLine(const fail::Raised& raised, const dos::Cause& failure,
                      const dos::Cause& listing) {
  static const std::string kWho = "tarnwick: ";
  if (raised.reason == fail::kBreakCode) return {};
  if (!listing.empty())
    return kWho + "the source folder could not be listed: " + CauseText(listing);
  if (!raised.detail.empty()) return kWho + raised.detail;
  if (!failure.empty()) return kWho + CauseText(failure);
  // The reason holds a full code, so plain error numbers go through ErrorCode before the
  // comparison.
  if (raised.reason == fail::ErrorCode(fail::kOutOfMemory)) return kWho + "out of memory";
  if (raised.reason == fail::ErrorCode(fail::kInternalError)) {
    return kWho + "an internal fault of the program";
  }
  // Reached only when neither cause record holds anything, which the closing words tell the user.
  return kWho + std::string(fail::MessageText(raised.reason)) + " (no file of the host failed)";
}

}  // namespace stop
