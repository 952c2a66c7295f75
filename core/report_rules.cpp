// Margins, ageing buckets, month labels, days late and cash-day status words.
#include "core/report_rules.h"

#include "core/billing_text.h"

namespace zuvo::core {

// Returning here keeps the division below from dividing by zero.
MoneyResult<std::int64_t> margin_bp(std::int64_t profit_dh, std::int64_t net_income_dh) {
  if (net_income_dh == 0) return 0;
  auto magnitude = [](std::int64_t v) {
    // Computes the size of v as -(v + 1) + 1 so that INT64_MIN never has to be negated in 64 bits;
    // INT64_MIN gives INT64_MAX + 1 as an unsigned 128-bit value.
    return v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  };
  const unsigned __int128 profit = magnitude(profit_dh);
  const unsigned __int128 net = magnitude(net_income_dh);
  // Sizes are at most 2^63, so the product stays below 2^77 and cannot wrap. Adding net / 2 before
  // dividing rounds halves up on the sizes: profit 1 over net 20000 gives (10000 + 10000) / 20000
  // = 1.
  const unsigned __int128 quotient = (profit * 10000 + net / 2) / net;
  // A quotient that rounds to 0 stays on the positive path.
  const bool negative = (profit_dh < 0) != (net_income_dh < 0) && quotient != 0;
  constexpr unsigned __int128 kMax = static_cast<unsigned __int128>(INT64_MAX);
  // The negative side allows one more than INT64_MAX because INT64_MIN's size is INT64_MAX + 1.
  if (quotient > kMax + (negative ? 1 : 0)) return std::unexpected(MoneyOverflow{});
  if (!negative) return static_cast<std::int64_t>(quotient);
  // INT64_MAX + 1 cannot be negated as int64, so it maps straight to INT64_MIN.
  return quotient == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(quotient);
}

AgeBucket age_bucket(std::int64_t days_overdue) {
  // Day 30 is still d0_30 and day 31 is d31_60; zero or negative days also land here.
  if (days_overdue <= 30) return AgeBucket::d0_30;
  if (days_overdue <= 60) return AgeBucket::d31_60;
  if (days_overdue <= 90) return AgeBucket::d61_90;
  return AgeBucket::d90_plus;
}

std::string unpaid_month_label(const std::optional<std::string>& period_month) {
  if (!period_month) return {};
  // Appending "-01" turns the month text into a full date for parse_date, and a parse failure
  // gives the empty text.
  auto first_day = parse_date(*period_month + "-01");
  if (!first_day) return {};
  return std::string(arabic_month_name(first_day->month)) + " " + std::to_string(first_day->year);
}

std::int64_t days_late(std::string_view due_date, const CalendarDate& day) {
  auto due = parse_date(due_date);
  if (!due) return 0;
  std::int64_t days = days_between(*due, day);
  return days < 1 ? 0 : days;
}

std::string cash_day_status(bool is_cash_box, const std::optional<std::int64_t>& close_difference_dh) {
  // Without a close difference the day has not been closed.
  if (!close_difference_dh) return is_cash_box ? "غير مُقفل" : "—";
  if (*close_difference_dh == 0) return "مُقفل — مطابق";
  // A negative difference reads as a shortfall, a positive one as an excess.
  return *close_difference_dh < 0 ? "مُقفل — عجز" : "مُقفل — زيادة";
}

}  // namespace zuvo::core
