/*
 * Builds the log's text from values passed in, keeping no state and doing no file work. The date
 * and time are formatted first, and the entry functions then join the finished strings with the
 * names and directories.
 */
#include "log/log_text.h"

#include "dos/ascii.h"

namespace activity {
namespace {

// Decimal digits with leading zeros up to `width`.
std::string Digits(unsigned value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// LEFT$/MID$ on byte strings: what lies in range, nothing past the end.
std::string Part(const std::string& text, size_t from, size_t count) {
  // substr throws when the start lies past the end, so short text is answered with an empty string
  // first.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

}  // namespace

bool LoggingOn(const std::string& LOGER) { return dos::AsciiUpper(Part(LOGER, 0, 3)) == "YES"; }

std::string DateText(const dos::Date& date) {
  return Digits(date.month, 2) + "-" + Digits(date.day, 2) + "-" + Digits(date.year, 4);
}

std::string TimeText(const dos::Time& time) {
  unsigned hour = time.hour;
  unsigned minute = time.minute;
  unsigned second = time.second;
  // Seconds carry before minutes, so one rounding can pass through both: 10:59:59.50 becomes
  // 11:00:00.
  if (time.hundredths >= 50) ++second;
  if (second >= 60) {
    second = 0;
    ++minute;
  }
  if (minute >= 60) {
    minute = 0;
    ++hour;
  }
  return Digits(hour, 2) + ":" + Digits(minute, 2) + ":" + Digits(second, 2);
}

// The character at index 8 is skipped whatever it is, and padding stays: "REPORT   TXT" gives
// "REPORT  .TXT".
std::string LoggedName(const std::string& A1) { return Part(A1, 0, 8) + "." + Part(A1, 9, 3); }

std::string MovedEntry(const std::string& date_text, const std::string& time_text,
                       const std::string& PROCESSFROMDIR, const std::string& A1,
                       const std::string& PROCESSTODIR) {
  return date_text + " " + time_text + " Moved " + PROCESSFROMDIR + "\\" + LoggedName(A1) + " to " +
         PROCESSTODIR;
}

std::string NothingLeftEntry(const std::string& date_text, const std::string& time_text) {
  return date_text + " " + time_text + " Nothing left to move";
}

}  // namespace activity
