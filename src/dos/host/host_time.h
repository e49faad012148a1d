// Host timestamps as DOS packed words in local time, and the clock.
#pragma once

#include <cstdint>
#include <ctime>

#include "dos/dos.h"

namespace dos::host {

void PackHostTime(const timespec& t, uint16_t& time, uint16_t& date);
// False when the words hold no valid date and time.
bool UnpackHostTime(uint16_t time, uint16_t date, timespec& t);
Date HostToday();
Time HostNow();

}  // namespace dos::host
