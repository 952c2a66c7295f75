// Parsing and writing times of day, the weekday names and the weekday of a date.
#include "core/time_of_day.h"

#include <array>

#include "core/text.h"

namespace zuvo::core {
namespace {

bool all_ascii_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int digits_value(std::string_view text) {
  int value = 0;
  // Only text already checked by all_ascii_digits reaches here, and parse_time_of_day passes at
  // most two characters.
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::string two_digits(int value) {
  std::string out = std::to_string(value);
  // Pads to two characters only: 5 becomes "05", while 10 or more stay as written.
  if (out.size() < 2) out.insert(0, 1, '0');
  return out;
}

}  // namespace

std::optional<MinuteOfDay> parse_time_of_day(std::string_view text) {
  const std::string_view trimmed = trim(text);
  // Only the first colon splits, so "16:00:00" leaves the minutes "00:00", five characters, which
  // the size check refuses.
  const auto colon = trimmed.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view hours = trimmed.substr(0, colon);
  const std::string_view minutes = trimmed.substr(colon + 1);
  // One-digit hours are allowed, minutes must be exactly two; Arabic-Indic digits are multibyte
  // and fail all_ascii_digits.
  if (hours.empty() || hours.size() > 2 || !all_ascii_digits(hours)) return std::nullopt;
  if (minutes.size() != 2 || !all_ascii_digits(minutes)) return std::nullopt;
  const int h = digits_value(hours);
  const int m = digits_value(minutes);
  if (h > 23 || m > 59) return std::nullopt;
  return static_cast<MinuteOfDay>(h * 60 + m);
}

std::string format_hhmm(MinuteOfDay minutes) { return two_digits(minutes / 60) + ":" + two_digits(minutes % 60); }

std::string format_time_of_day(MinuteOfDay minutes, bool twelve_hour) {
  if (!twelve_hour) return format_hhmm(minutes);
  // Example: 750 minutes is 12:30; 12 % 12 is 0, which becomes 12, and 750 is at least 720, so the
  // after-noon mark follows.
  int hour = (minutes / 60) % 12;
  if (hour == 0) hour = 12;
  return std::to_string(hour) + ":" + two_digits(minutes % 60) + (minutes < 720 ? " ص" : " م");
}

std::string_view weekday_name_ar(std::int64_t weekday) {
  static constexpr std::array<std::string_view, 7> names = {"الأحد",  "الاثنين", "الثلاثاء", "الأربعاء",
                                                            "الخميس", "الجمعة",  "السبت"};
  if (weekday < 0 || weekday > 6) return {};
  return names[static_cast<size_t>(weekday)];
}

std::uint8_t weekday_of(const CalendarDate& date) {
  // With day 0 as 1970-01-01, a Thursday, the +4 aligns Sunday with 0; % keeps a negative day's
  // sign, so negatives are moved into 0..6. Example: day -5 gives -1, then 6, a Saturday.
  const std::int64_t shifted = (day_number(date) + 4) % 7;
  return static_cast<std::uint8_t>(shifted < 0 ? shifted + 7 : shifted);
}

}  // namespace zuvo::core
