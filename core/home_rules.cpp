// Local minutes, slot times, meeting states and instalment words.
#include "core/home_rules.h"

#include <optional>

namespace zuvo::core {
namespace {

// Two characters as a number: two decimal digits, or a sign and one digit; none otherwise.
std::optional<std::int64_t> two_character_number(std::string_view text) {
  // "07" gives 7, "+5" gives 5, "-3" gives -3, and "5:" gives none.
  if (text.size() != 2) return std::nullopt;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(text[0]) && digit(text[1])) return (text[0] - '0') * 10 + (text[1] - '0');
  if ((text[0] == '+' || text[0] == '-') && digit(text[1])) return text[0] == '-' ? -(text[1] - '0') : text[1] - '0';
  return std::nullopt;
}

std::string_view slice(std::string_view text, std::size_t from, std::size_t count) {
  // A start past the end gives an empty view instead of letting substr throw, and the empty view
  // then reads as 0.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

}  // namespace

std::int64_t local_minute_of_day(std::int64_t unix_ms) {
  // Division truncates toward zero, so the minute count can be negative. The double modulo brings
  // it into 0..1439: -1 becomes 1439.
  const std::int64_t minutes = (unix_ms + kBusinessOffsetMs) / 60'000;
  return ((minutes % 1440) + 1440) % 1440;
}

// "14:05" gives 845. "9:30" reads "9:" and "0", neither a two-character number, so it gives 0.
std::int64_t parse_hhmm(std::string_view text) {
  const std::int64_t hour = two_character_number(slice(text, 0, 2)).value_or(0);
  const std::int64_t minute = two_character_number(slice(text, 3, 2)).value_or(0);
  return hour * 60 + minute;
}

std::string_view meeting_state(std::int64_t minute, std::string_view start, std::string_view end) {
  // The end is tested first, so a minute at or after the end is "done" even when it is also before
  // the start.
  if (minute >= parse_hhmm(end)) return "done";
  if (minute < parse_hhmm(start)) return "upcoming";
  return "now";
}

std::string_view installment_status_word(std::string_view due_date, std::int64_t amount_dh, std::int64_t paid_dh,
                                         std::string_view today) {
  // Full payment wins over a past due date. The dates are compared as text, which orders
  // YYYY-MM-DD correctly, and a partly paid instalment past due is "overdue", not "partial".
  if (paid_dh >= amount_dh) return kPaidWord;
  if (due_date < today) return "overdue";
  if (paid_dh > 0) return "partial";
  return "due";
}

}  // namespace zuvo::core
