// The clock rules of the home dashboard: the minute of the centre's day, a slot
// time read as minutes, whether a class meeting is to come, running or over, and the word for an
// instalment's state. Pure.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/calendar.h"

namespace zuvo::core {

// The minute of the day on the centre's clock (UTC plus two hours), 0..1439.
std::int64_t local_minute_of_day(std::int64_t unix_ms);
// HH:MM as minutes since midnight; an hour or minute that is not a two-character number reads
// as 0, and a text too short to hold one is read as far as it goes.
std::int64_t parse_hhmm(std::string_view text);
// "upcoming" before the start minute, "now" from the start until before the end, "done" after.
std::string_view meeting_state(std::int64_t minute, std::string_view start, std::string_view end);
// The word of an instalment paid in full.
inline constexpr std::string_view kPaidWord = "paid";
// "paid", "overdue", "partial" or "due" for an instalment on `today` (YYYY-MM-DD).
std::string_view installment_status_word(std::string_view due_date, std::int64_t amount_dh, std::int64_t paid_dh,
                                         std::string_view today);

}  // namespace zuvo::core
