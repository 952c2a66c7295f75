// The two readings of "now" that the rules use, both through the machine seam (core/system.h) so
// tests can pin the clock: the instant in Unix milliseconds and today's business date.
#pragma once

#include <cstdint>

#include "core/calendar.h"

namespace zuvo::core {

// UTC Unix milliseconds; 0 when the clock reads before 1970.
std::int64_t now_ms();
// Today's business date (UTC plus two hours).
CalendarDate business_today();

}  // namespace zuvo::core
