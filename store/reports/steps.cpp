// The steps every report builder shares.
#include "store/reports/steps.h"

#include "store/money_overflow.h"

namespace zuvo::store {

// Turns a core money result into a store result, so an overflowed value ends the caller's report
// with the money overflow error.
StoreResult<std::int64_t> figure(core::MoneyResult<std::int64_t> value) {
  if (!value) return std::unexpected(money_overflow_error());
  return *value;
}

StoreResult<void> set_totals(core::ReportTable& table, std::initializer_list<std::string_view> keys) {
  // A total that core::set_report_totals cannot compute makes the whole call fail with that same
  // error.
  if (!core::set_report_totals(table, keys)) return std::unexpected(money_overflow_error());
  return {};
}

StoreResult<std::int64_t> negated_ledger_sum(Connection& conn, LedgerCondition condition,
                                             const std::optional<core::CalendarDate>& from,
                                             const std::optional<core::CalendarDate>& to) {
  auto sum = ledger_sum(conn, condition, from, to);
  // A failing read passes its own error through; only the negation is checked for overflow.
  if (!sum) return std::unexpected(sum.error());
  return figure(core::figure_neg(*sum));
}

core::ReportCell optional_cell(const std::optional<std::string>& text) {
  // An absent text becomes an empty cell.
  if (!text) return std::monostate{};
  return *text;
}

}  // namespace zuvo::store
