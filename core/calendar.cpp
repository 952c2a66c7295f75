// Gregorian day arithmetic (days-from-civil and back, after H. Hinnant's public-domain
// algorithms), the YYYY-MM-DD form and the timestamp text.
#include "core/calendar.h"

#include <limits>

namespace zuvo::core {
namespace {

// The year is 64 bits, so day numbers far outside the int32 year range convert without overflowing
// here.
struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Rounds toward minus infinity, not toward zero: floor_div(−1, 400) is −1, not 0. The era and day
// arithmetic below needs this for dates before the start of an era.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Counts years from March, so the leap day is the last day of a year. For 1970-01-01: y = 1969,
// era 4, yoe 369, doy 306, doe 135080, and 4·146097 + 135080 − 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February belong to the year before in this March-based count.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March is 0, and the months after December are numbered 10 and
  // 11.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil: day 0 gives 1970-01-01, and −1 gives 1969-12-31.
Civil civil_from_days(std::int64_t z) {
  // Moves day 0 to 0000-03-01, the start of an era of 146097 days (400 years).
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days back out of the day of the era, so 366 days in a leap year still count as
  // one year. yoe stays within 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  return Civil{y, m, d};
}

// Zero-padded to `width` characters, a minus sign counting as one of them.
std::string padded(std::int64_t value, int width) {
  // For example, −5 at width 4 gives "-005". A value already wider than `width` is written whole.
  bool negative = value < 0;
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  int total = static_cast<int>(digits.size()) + (negative ? 1 : 0);
  std::string out = negative ? "-" : "";
  if (total < width) out.append(static_cast<size_t>(width - total), '0');
  return out + digits;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A field read the way a decimal integer parser reads it: an optional sign (a minus only when
// `allow_minus`), then one or more digits and nothing else.
std::optional<std::int64_t> read_field(std::string_view text, bool allow_minus) {
  bool negative = false;
  // Only a lone leading sign is read. "+5" gives 5, while "-5" is rejected when a minus is not
  // allowed.
  if (!text.empty() && (text[0] == '+' || (allow_minus && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A field of only a sign, or an empty field, is rejected.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// 1900 is not a leap year, 2000 is.
bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint8_t days_in_month(std::int64_t year, std::uint8_t month) {
  static constexpr std::uint8_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 gives 0, so make_date rejects every day of it.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return lengths[month - 1];
}

std::optional<CalendarDate> make_date(std::int32_t year, std::uint8_t month, std::uint8_t day) {
  // Checks the month first, so days_in_month is never asked about an invalid month. The day must
  // lie within the month: 2025-02-29 is rejected, 2024-02-29 is accepted.
  if (month < 1 || month > 12 || day == 0 || day > days_in_month(year, month)) return std::nullopt;
  return CalendarDate{year, month, day};
}

std::optional<CalendarDate> parse_date(std::string_view text) {
  // Both separators must sit in their fixed places, so "2025-3-01" is rejected.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // The year field may carry a sign: "-001-01-01" reads year −1, and "+202-01-01" reads year 202.
  auto year = read_field(text.substr(0, 4), true);
  auto month = read_field(text.substr(5, 2), false);
  auto day = read_field(text.substr(8, 2), false);
  if (!year || !month || !day || *month > 255 || *day > 255) return std::nullopt;
  return make_date(static_cast<std::int32_t>(*year), static_cast<std::uint8_t>(*month),
                   static_cast<std::uint8_t>(*day));
}

std::string format_date(const CalendarDate& date) {
  // Years are padded to four digits, and longer years are written whole.
  return padded(date.year, 4) + "-" + padded(date.month, 2) + "-" + padded(date.day, 2);
}

std::int64_t day_number(const CalendarDate& date) { return days_from_civil(date.year, date.month, date.day); }

CalendarDate date_from_day_number(std::int64_t days) {
  Civil c = civil_from_days(days);
  return CalendarDate{static_cast<std::int32_t>(c.year), static_cast<std::uint8_t>(c.month),
                      static_cast<std::uint8_t>(c.day)};
}

// Goes through day numbers, so it crosses month and year ends: 2024-02-28 plus 2 days gives
// 2024-03-01.
CalendarDate add_days(const CalendarDate& date, std::int64_t days) {
  return date_from_day_number(day_number(date) + days);
}

// The day is clamped to the new month's length: 2025-01-31 gives 2025-02-28. The clamped day is
// then carried on, so the next step gives 2025-03-28.
CalendarDate next_month(const CalendarDate& date) {
  std::int32_t year = date.month == 12 ? date.year + 1 : date.year;
  std::uint8_t month = date.month == 12 ? 1 : static_cast<std::uint8_t>(date.month + 1);
  std::uint8_t last = days_in_month(year, month);
  return CalendarDate{year, month, date.day > last ? last : date.day};
}

// Clamped the same way: 2024-02-29 plus one year gives 2025-02-28.
CalendarDate add_years(const CalendarDate& date, std::int32_t years) {
  const std::int32_t year = date.year + years;
  const std::uint8_t last = days_in_month(year, date.month);
  return CalendarDate{year, date.month, date.day > last ? last : date.day};
}

// Signed: the result is negative when `to` comes before `from`.
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to) {
  return day_number(to) - day_number(from);
}

// Always UTC with milliseconds. floor_div keeps the time of day in 0..86399999 for instants before
// 1970: −1 gives 1969-12-31T23:59:59.999Z.
std::string format_timestamp(std::int64_t unix_ms) {
  constexpr std::int64_t kDayMs = 86'400'000;
  const std::int64_t days = floor_div(unix_ms, kDayMs);
  const std::int64_t ms_of_day = unix_ms - days * kDayMs;
  const std::int64_t seconds = ms_of_day / 1000;
  const Civil c = civil_from_days(days);
  std::string out = padded(c.year, 4);
  out += '-' + padded(c.month, 2) + '-' + padded(c.day, 2);
  out += 'T' + padded(seconds / 3600, 2) + ':' + padded(seconds % 3600 / 60, 2) + ':' + padded(seconds % 60, 2);
  out += '.' + padded(ms_of_day % 1000, 3) + 'Z';
  return out;
}

std::string business_date_text(std::int64_t unix_ms) {
  std::int64_t shifted = 0;
  // An addition that overflows is clamped to the largest instant rather than wrapping to a date
  // long ago.
  if (__builtin_add_overflow(unix_ms, kBusinessOffsetMs, &shifted)) shifted = std::numeric_limits<std::int64_t>::max();
  std::string stamp = format_timestamp(shifted);
  // The date part ends at the 'T' (the year may have more than four digits).
  return stamp.substr(0, stamp.find('T'));
}

// The same shift and clamp as business_date_text, rounded down to a whole day, so the two always
// name the same date.
CalendarDate business_date(std::int64_t unix_ms) {
  std::int64_t shifted = 0;
  if (__builtin_add_overflow(unix_ms, kBusinessOffsetMs, &shifted)) shifted = std::numeric_limits<std::int64_t>::max();
  return date_from_day_number(floor_div(shifted, 86'400'000));
}

}  // namespace zuvo::core
