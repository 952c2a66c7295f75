// Which months a monthly enrolment owes: the first on its enrolment day, every later one on its
// billing day, up to today and the end date, skipping frozen months and months already billed
// (charged, or settled up to the enrolment's billed-through month); and the every-month discount
// as it is applied to each month.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"

namespace zuvo::core {

// Days on which a monthly enrolment is not billed; no `to` means frozen with no end.
struct FreezeRange {
  CalendarDate from;
  std::optional<CalendarDate> to;
};

struct MonthlyTerms {
  CalendarDate enrolled_on;
  std::optional<std::int64_t> billing_day;  // missing or below 1 counts as 1
  std::optional<CalendarDate> end_date;     // the earlier of the group's end and the enrolment's stop
  std::vector<FreezeRange> freezes;
  std::set<std::string> charged_months;  // YYYY-MM of the months already charged
  // Any day of the month up to which every month is billed, with a charge or without one (the
  // first month at enrolment, months settled at a price of 0). None: only charges count.
  std::optional<CalendarDate> billed_through;
};

// The walk stops after this many months past the enrolment month.
inline constexpr std::int64_t kMonthWalkLimit = 1200;

// The billing dates still to charge, oldest first, none later than `today` or the end date.
std::vector<CalendarDate> due_months(const MonthlyTerms& terms, const CalendarDate& today);

// YYYY-MM of a date.
std::string period_month_text(const CalendarDate& date);

// The every-month discount on one month's price: a rate (capped at 100 %; a negative rate or one
// beyond 32 bits counts as none) rounded half up, else a fixed amount capped at the price, else 0.
MoneyResult<Dirhams> monthly_discount(Dirhams price, std::optional<std::int64_t> rate_bp, std::optional<Dirhams> fixed);

}  // namespace zuvo::core
