// Times of day and weekdays as the schedule uses them: minutes since midnight with their stored
// text HH:MM, the 24-hour and 12-hour display forms, the Arabic weekday names (0 = Sunday) and the
// weekday of a calendar date. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"

namespace zuvo::core {

// Minutes since midnight, 0 (00:00) to 1439 (23:59).
using MinuteOfDay = std::uint16_t;

// "9:05", "09:05" and " 16:00 " are times; "24:00", "9:5", "0900", "16:00:00", Arabic-Indic digits
// and the empty text are not. White space around the text is ignored.
std::optional<MinuteOfDay> parse_time_of_day(std::string_view text);

// The stored form: HH:MM on the 24-hour clock, both parts zero-padded, so text order is time order.
std::string format_hhmm(MinuteOfDay minutes);

// The display form: HH:MM, or on the 12-hour clock the hour without a leading zero, the minutes,
// one space and "ص" before noon or "م" from noon on (0:05 is "12:05 ص", 13:05 is "1:05 م").
std::string format_time_of_day(MinuteOfDay minutes, bool twelve_hour);

// "الأحد" for 0 ... "السبت" for 6; the empty text for any other number.
std::string_view weekday_name_ar(std::int64_t weekday);

// 0 = Sunday ... 6 = Saturday; 1970-01-01 was a Thursday (4).
std::uint8_t weekday_of(const CalendarDate& date);

}  // namespace zuvo::core
