// How an amount becomes dues: the first month of a monthly group prorated by the days left, and
// the instalment plan (one payment in full, or equal monthly instalments floored to whole dinars
// with the last absorbing the remainder). Also the refusals of pricing, shared with the quote.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"

namespace zuvo::core {

// One due part of a charge.
struct PlannedInstallment {
  CalendarDate due_date;
  std::uint32_t seq = 1;  // 1 for the first
  Dirhams amount_dh;
  friend bool operator==(const PlannedInstallment&, const PlannedInstallment&) = default;
};

// One payment in full, or `count` equal monthly instalments.
struct PlanChoice {
  enum class Kind { full, equal_installments };
  Kind kind = Kind::full;
  std::uint32_t count = 0;  // equal_installments only

  static PlanChoice full() { return {}; }
  static PlanChoice equal_installments(std::uint32_t count) { return {Kind::equal_installments, count}; }
};

// "full" or "equal_installments"; parsing takes exactly these.
std::string_view enum_text(PlanChoice::Kind kind);
bool parse_enum(std::string_view text, PlanChoice::Kind& out);

// Why an enrolment cannot be priced or planned.
struct QuoteError {
  enum class Kind { bad_discount, discount_above_price, bad_plan, too_small, fee_unavailable, money_overflow };
  Kind kind = Kind::bad_plan;
  std::uint32_t count = 0;  // too_small: the number of instalments asked for
  Dirhams amount;           // too_small: the amount that could not be split

  // The Arabic refusal ("money overflow" for an overflow).
  std::string text() const;
};

// The first month's amount: `price` itself unless `prorate`; else price × days left (the date's
// day included) / days in the month, exact in 128 bits, a remainder of half the month or more
// rounding away from zero.
Dirhams prorate_first_month(Dirhams price, const CalendarDate& first_day, bool prorate);

// The month `months_later` after the month of `from`, on `day` cut to that month's last day.
CalendarDate month_on_day(const CalendarDate& from, std::int64_t months_later, std::uint8_t day);

// The dues of `amount` (> 0): one element on `first_due` for a full payment; for n equal
// instalments (1..24, else bad_plan; an amount below n dirhams is too_small) the base is
// amount / n, floored again to whole dinars when it is at least one dinar, and the last takes
// what is left. Instalment i falls i months after `first_due`, on its day cut to the month.
std::expected<std::vector<PlannedInstallment>, QuoteError> build_installment_plan(Dirhams amount, PlanChoice plan,
                                                                                  const CalendarDate& first_due);

}  // namespace zuvo::core
