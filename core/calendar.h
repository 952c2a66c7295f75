// Calendar dates of the proleptic Gregorian calendar and the text forms of instants: the
// timestamp text stored in every `*_at` column and the business date (UTC plus two hours) that
// every rule calls "today". Pure functions; the clock is read in core/clock.h.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::core {

// A real day: `make_date` and `parse_date` give nothing else, and the arithmetic below keeps it so.
struct CalendarDate {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..days_in_month

  // Year, then month, then day.
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// The centre's clock runs this far ahead of UTC (no daylight-saving change).
inline constexpr std::int64_t kBusinessOffsetMs = 7'200'000;

bool is_leap_year(std::int64_t year);
std::uint8_t days_in_month(std::int64_t year, std::uint8_t month);

// None when the month is not 1..12 or the day is not a day of that month.
std::optional<CalendarDate> make_date(std::int32_t year, std::uint8_t month, std::uint8_t day);
// Exactly YYYY-MM-DD naming a real day; nothing trimmed. The year may also be a sign and three
// digits, the month and day a plus sign and one digit.
std::optional<CalendarDate> parse_date(std::string_view text);
// YYYY-MM-DD, the year zero-padded to at least four characters.
std::string format_date(const CalendarDate& date);

// Days since 1970-01-01 (negative before it), and back.
std::int64_t day_number(const CalendarDate& date);
CalendarDate date_from_day_number(std::int64_t days);

CalendarDate add_days(const CalendarDate& date, std::int64_t days);
// The same day one month later, cut to the last day of that month when it is shorter.
CalendarDate next_month(const CalendarDate& date);
// The same month and day `years` later (earlier when negative); 29 February becomes 28 February in
// a year without it.
CalendarDate add_years(const CalendarDate& date, std::int32_t years);
// `to` minus `from` in days: negative when `to` is earlier.
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to);

// YYYY-MM-DDTHH:MM:SS.mmmZ of Unix milliseconds (UTC); 24 characters for the years 0 to 9999.
std::string format_timestamp(std::int64_t unix_ms);
// The business date of an instant: the date part (YYYY-MM-DD) of the timestamp of ms + 2 hours.
std::string business_date_text(std::int64_t unix_ms);
// The business date of an instant as a date.
CalendarDate business_date(std::int64_t unix_ms);

}  // namespace zuvo::core
