// For the billing property runs that change group prices: the prices each group had day by day,
// and the months of every monthly enrolment held against them. A month after the enrolment's
// first is billed at the price its group had when the month fell due (at the start of its billing
// day), and a month that cost nothing then is never billed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/installment_plan.h"
#include "core/monthly_billing.h"
#include "store/connection.h"

namespace zuvo::test {

// Monthly charges for a month after the enrolment's first (raised by the monthly job).
inline constexpr std::string_view kLaterMonthsCharged =
    "SELECT count(*) FROM charge c JOIN enrollment e ON e.id = c.enrollment_id "
    "WHERE c.kind = 'monthly' AND c.period_month > substr(e.enrolled_on, 1, 7)";
// Enrolments marked billed past their first month, through months settled at a price of 0.
inline constexpr std::string_view kEnrollmentsSettledFree =
    "SELECT count(*) FROM enrollment WHERE billed_through_month > substr(enrolled_on, 1, 7)";

class PriceHistory {
 public:
  void set(const std::string& group_id, const core::CalendarDate& day, std::int64_t price_dh) {
    changes_[group_id].emplace_back(day, price_dh);
  }
  // The last price set before `day`.
  std::int64_t at_start_of(const std::string& group_id, const core::CalendarDate& day) const {
    std::int64_t price = 0;
    for (const auto& [from, set_to] : changes_.at(group_id)) {
      if (from < day) price = set_to;
    }
    return price;
  }

 private:
  std::map<std::string, std::vector<std::pair<core::CalendarDate, std::int64_t>>> changes_;
};

// "enrolment month: price P, billed G" (G "-" when not billed) for each month after the first
// whose billing day is at most `through` and whose charge is not at the price of its day. With
// `unbilled_allowed`, a month not billed is passed over (the run has not billed it yet).
inline std::vector<std::string> months_off_their_price(store::Connection& conn, const PriceHistory& prices,
                                                       const core::CalendarDate& through, bool unbilled_allowed) {
  struct Seat {
    std::string group_id;
    core::CalendarDate enrolled_on;
    std::uint8_t billing_day = 1;
    std::map<std::string, std::int64_t> gross_by_month;
  };
  std::map<std::string, Seat> seats;
  const auto rows = conn.query(
      "SELECT e.id, e.group_id, e.enrolled_on, e.billing_day, c.period_month, c.gross_dh FROM enrollment e "
      "LEFT JOIN charge c ON c.enrollment_id = e.id AND c.kind = 'monthly' WHERE e.pricing_type = 'monthly'",
      {}, [&](store::Row& row) {
        Seat& seat = seats[row.text(0)];
        seat.group_id = row.text(1);
        seat.enrolled_on = core::parse_date(row.text(2)).value();
        seat.billing_day = static_cast<std::uint8_t>(row.opt_i64(3).value_or(1));
        if (auto month = row.opt_text(4)) seat.gross_by_month[*month] = row.i64(5);
        return 0;
      });
  std::vector<std::string> off;
  if (!rows) return {"the months could not be read: " + rows.error().display()};
  for (const auto& [id, seat] : seats) {
    for (std::int64_t k = 1;; ++k) {
      const core::CalendarDate due = core::month_on_day(seat.enrolled_on, k, seat.billing_day);
      if (through < due) break;
      const std::string month = core::period_month_text(due);
      const std::int64_t price = prices.at_start_of(seat.group_id, due);
      const auto billed = seat.gross_by_month.find(month);
      const bool right = billed == seat.gross_by_month.end() ? price == 0 || unbilled_allowed : billed->second == price;
      if (!right) {
        off.push_back(id + " " + month + ": price " + std::to_string(price) + ", billed " +
                      (billed == seat.gross_by_month.end() ? "-" : std::to_string(billed->second)));
      }
    }
  }
  return off;
}

}  // namespace zuvo::test
