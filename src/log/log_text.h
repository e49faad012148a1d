// The texts of the activity log: the logging switch, the clock's date and
// time as the log writes them, and the two entries.
#pragma once

#include <string>

#include "dos/dos.h"

namespace activity {

// On when the first three characters of the switch, a to z in capitals,
// are "YES"; a shorter switch is compared as far as it goes, so it is off.
bool LoggingOn(const std::string& LOGER);

// MM-DD-YYYY.
std::string DateText(const dos::Date& date);

// HH:MM:SS, rounded to the nearest second: 50 hundredths or more add a
// second, carried into minutes and hours. The hour is not wrapped, so
// 23:59:59.50 reads 24:00:00.
std::string TimeText(const dos::Time& time);

// The listed name rebuilt by position: characters 1 to 8, a dot, characters
// 10 to 12, as many of them as exist.
std::string LoggedName(const std::string& A1);

// "<date> <time> Moved <from>\<name> to <to>"
std::string MovedEntry(const std::string& date_text, const std::string& time_text,
                       const std::string& PROCESSFROMDIR, const std::string& A1,
                       const std::string& PROCESSTODIR);

// "<date> <time> Nothing left to move"
std::string NothingLeftEntry(const std::string& date_text, const std::string& time_text);

}  // namespace activity
