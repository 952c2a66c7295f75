// The number rules of single report figures: a group's margin in basis points, the ageing bucket
// of an overdue instalment, the month of a monthly fee as the unpaid-months report names it, the
// days an instalment is late, and the status words of a cash box's day. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/money.h"

namespace zuvo::core {

// profit × 10000 / net income to the nearest basis point, halves away from zero, the sign from
// the two signs; 0 when the net income is 0. Fails when the margin does not fit in 64 bits.
MoneyResult<std::int64_t> margin_bp(std::int64_t profit_dh, std::int64_t net_income_dh);

// How long an instalment has been due on the report day (0 = due that day).
enum class AgeBucket { d0_30, d31_60, d61_90, d90_plus };
AgeBucket age_bucket(std::int64_t days_overdue);

// "مارس 2026" for the period month "2026-03"; the empty text when absent or not a month.
std::string unpaid_month_label(const std::optional<std::string>& period_month);

// Days from the due date to `day`; 0 when below 1 or when the due date is not a date.
std::int64_t days_late(std::string_view due_date, const CalendarDate& day);

// The status of a cash box or bank account on a day: its close's verdict when it has one, else
// "غير مُقفل" for a cash box and "—" for a bank account.
std::string cash_day_status(bool is_cash_box, const std::optional<std::int64_t>& close_difference_dh);

}  // namespace zuvo::core
