#include "log/activity_log.h"

#include "log/log_text.h"

namespace activity {
namespace {

// Opens the log, then reads the clock (date first, time second, two separate
// readings), writes the entry and closes the log again.
template <typename Build>
void Append(files::FileLayer& files, dos::Dos& dos, Build build, fail::Where where) {
  files.OPENAPPEND(kLogName, kLogNumber, where);
  const std::string date_text = DateText(dos.get_date());
  const std::string time_text = TimeText(dos.get_time());
  files.WRITELINE(kLogNumber, build(date_text, time_text), where);
  files.CLOSEFILES({kLogNumber}, where);
}

}  // namespace

void LogMoved(files::FileLayer& files, dos::Dos& dos, const std::string& LOGER,
              const std::string& PROCESSFROMDIR, const std::string& A1,
              const std::string& PROCESSTODIR, fail::Where where) {
  if (!LoggingOn(LOGER)) return;
  Append(
      files, dos,
      [&](const std::string& d, const std::string& t) {
        return MovedEntry(d, t, PROCESSFROMDIR, A1, PROCESSTODIR);
      },
      where);
}

void LogNothingLeft(files::FileLayer& files, dos::Dos& dos, const std::string& LOGER,
                    fail::Where where) {
  if (!LoggingOn(LOGER)) return;
  Append(
      files, dos, [](const std::string& d, const std::string& t) { return NothingLeftEntry(d, t); },
      where);
}

}  // namespace activity
