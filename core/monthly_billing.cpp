// The month walk of a monthly enrolment and its every-month discount.
#include "core/monthly_billing.h"

#include <algorithm>

#include "core/installment_plan.h"

namespace zuvo::core {
namespace {

bool is_frozen(const std::vector<FreezeRange>& freezes, const CalendarDate& day) {
  return std::any_of(freezes.begin(), freezes.end(), [&](const FreezeRange& freeze) {
    // Both ends are inclusive; a freeze with no end covers every day from its start.
    return day >= freeze.from && (!freeze.to || day <= *freeze.to);
  });
}

std::uint8_t billing_day_of(const std::optional<std::int64_t>& stored) {
  // Values above 31 are cut to 31; 0, negatives and a missing value give 1.
  if (!stored || *stored < 1) return 1;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(*stored, 31));
}

bool billed_already(const std::optional<CalendarDate>& billed_through, const CalendarDate& day) {
  // Only year and month are compared, so any day in the billed-through month marks that whole
  // month billed.
  return billed_through &&
         (day.year < billed_through->year || (day.year == billed_through->year && day.month <= billed_through->month));
}

}  // namespace

std::string period_month_text(const CalendarDate& date) { return format_date(date).substr(0, 7); }

std::vector<CalendarDate> due_months(const MonthlyTerms& terms, const CalendarDate& today) {
  const std::uint8_t day = billing_day_of(terms.billing_day);
  std::vector<CalendarDate> due;
  // k = 0 is the enrolment day itself, so at most 1201 dates are looked at; the first one after
  // today or the end date stops the walk rather than being skipped.
  for (std::int64_t k = 0; k <= kMonthWalkLimit; ++k) {
    const CalendarDate candidate = k == 0 ? terms.enrolled_on : month_on_day(terms.enrolled_on, k, day);
    if (candidate > today || (terms.end_date && candidate > *terms.end_date)) break;
    if (is_frozen(terms.freezes, candidate) || billed_already(terms.billed_through, candidate)) continue;
    // A charged month matches by its YYYY-MM text, whatever day it was charged on.
    if (terms.charged_months.contains(period_month_text(candidate))) continue;
    due.push_back(candidate);
  }
  return due;
}

MoneyResult<Dirhams> monthly_discount(Dirhams price, std::optional<std::int64_t> rate_bp,
                                      std::optional<Dirhams> fixed) {
  // A rate, when present, wins over a fixed amount; a stored rate of 12500 is capped to 10000 and
  // discounts the whole price.
  if (rate_bp) {
    const std::int64_t stored = *rate_bp;
    const std::int64_t rate =
        stored < 0 || stored >= (std::int64_t{1} << 32) ? 0 : std::min(stored, kWholePercent.value());
    return percent_of(price, BasisPoints(rate));
  }
  if (fixed) return std::min(*fixed, price);
  return kZeroDirhams;
}

}  // namespace zuvo::core
