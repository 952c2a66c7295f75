// The report engine's entry: the kind's builder, the ledger sums by fixed condition, and the
// steps the builders share.
#include "store/reports.h"

#include "store/billing_steps.h"
#include "store/report_builders.h"
#include "store/students.h"

namespace zuvo::store {
namespace {

// One literal statement per condition; the bounds are ?1 (first day) and ?2 (last day).
#define ZUVO_LEDGER_SUM(condition)                                                                      \
  "SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_line l JOIN journal_entry e ON e.id " \
  "= l.entry_id WHERE " condition                                                                       \
  " AND (?1 IS NULL OR e.business_date >= ?1) AND (?2 IS NULL OR e.business_date <= ?2)"

// Each condition maps to a complete statement built from string literals at compile time, so the
// returned view refers to static storage. Every statement sums debit minus credit, so accounts
// that carry credit balances come out negative.
std::string_view ledger_sum_sql(LedgerCondition condition) {
  switch (condition) {
    case LedgerCondition::cash_and_banks: return ZUVO_LEDGER_SUM("l.account_code IN (1100, 1200)");
    case LedgerCondition::income_and_expenses: return ZUVO_LEDGER_SUM("l.account_code >= 4000");
    case LedgerCondition::group_income:
      return ZUVO_LEDGER_SUM("l.account_code IN (4100, 4150, 4200) AND l.group_id IS NOT NULL");
    case LedgerCondition::expenses: return ZUVO_LEDGER_SUM("l.account_code >= 5000");
    case LedgerCondition::fee_items: return ZUVO_LEDGER_SUM("l.account_code = 4200");
    case LedgerCondition::discounts: return ZUVO_LEDGER_SUM("l.account_code = 4500");
    case LedgerCondition::credit_refund_cash:
      return ZUVO_LEDGER_SUM("l.account_code IN (1100, 1200) AND e.kind = 'refund'");
    case LedgerCondition::refunds: return ZUVO_LEDGER_SUM("l.account_code = 4600");
    case LedgerCondition::receivables: return ZUVO_LEDGER_SUM("l.account_code = 1300");
    case LedgerCondition::advance_credit: return ZUVO_LEDGER_SUM("l.account_code = 2200");
    case LedgerCondition::pay_owed: return ZUVO_LEDGER_SUM("l.account_code = 2100");
  }
  // Reached only for a value outside the listed enumerators. The condition "0" matches no line, so
  // coalesce makes the sum 0.
  return ZUVO_LEDGER_SUM("0");
}

#undef ZUVO_LEDGER_SUM

// An absent bound becomes a null parameter, which the statement's "?1 IS NULL" and "?2 IS NULL"
// tests read as no limit on that side.
std::optional<std::string> date_text(const std::optional<core::CalendarDate>& date) {
  if (!date) return std::nullopt;
  return core::format_date(*date);
}

}  // namespace

// A missing from sums everything up to to, which gives a balance at that date. If both are
// missing, the whole journal is summed. The query's error is passed through money_overflow_or
// before it is returned.
StoreResult<std::int64_t> ledger_sum(Connection& conn, LedgerCondition condition,
                                     const std::optional<core::CalendarDate>& from,
                                     const std::optional<core::CalendarDate>& to) {
  auto sum = conn.query_int(ledger_sum_sql(condition), {date_text(from), date_text(to)});
  if (!sum) return std::unexpected(money_overflow_or(sum.error()));
  return *sum;
}

// Each report kind goes to its own builder, which receives the same connection and parameters. The
// builder's result or error is returned unchanged.
StoreResult<core::ReportTable> build_report(Connection& conn, core::ReportKind kind, const core::ReportParams& params) {
  using core::ReportKind;
  switch (kind) {
    case ReportKind::daily_cash: return build_daily_cash_report(conn, params);
    case ReportKind::income_expense: return build_income_expense_report(conn, params);
    case ReportKind::profit_by_group: return build_profit_by_group_report(conn, params);
    case ReportKind::expenses_by_category: return build_expenses_by_category_report(conn, params);
    case ReportKind::fee_items_income: return build_fee_items_income_report(conn, params);
    case ReportKind::discounts: return build_discounts_report(conn, params);
    case ReportKind::refunds: return build_refunds_report(conn, params);
    case ReportKind::voided_receipts: return build_voided_receipts_report(conn, params);
    case ReportKind::dues_ageing: return build_dues_ageing_report(conn, params);
    case ReportKind::unpaid_months: return build_unpaid_months_report(conn, params);
    case ReportKind::enrollments: return build_enrollments_report(conn, params);
    case ReportKind::instructor_dues: return build_instructor_dues_report(conn, params);
    case ReportKind::balances: return build_balances_report(conn, params);
  }
  // A kind value outside the enumerators ends here. It is reported as a binding error wrapped as
  // an sqlite store error.
  return std::unexpected(StoreError::sqlite(binding_error("unknown report kind")));
}

// Bridges core money arithmetic to store results. Any failed core step becomes the money overflow
// error, whatever the cause.
StoreResult<std::int64_t> figure(core::MoneyResult<std::int64_t> value) {
  if (!value) return std::unexpected(money_overflow_error());
  return *value;
}

// When set_report_totals reports failure, the caller gets the money overflow error, not a partly
// totalled table.
StoreResult<void> set_totals(core::ReportTable& table, std::initializer_list<std::string_view> keys) {
  if (!core::set_report_totals(table, keys)) return std::unexpected(money_overflow_error());
  return {};
}

// Used for credit-side conditions, so the check figure has the sign the report shows. For example,
// 500 credited to income gives a ledger sum of -500, and this returns 500. The negation goes
// through figure, so a failed negation is reported as money overflow.
StoreResult<std::int64_t> negated_ledger_sum(Connection& conn, LedgerCondition condition,
                                             const std::optional<core::CalendarDate>& from,
                                             const std::optional<core::CalendarDate>& to) {
  auto sum = ledger_sum(conn, condition, from, to);
  if (!sum) return std::unexpected(sum.error());
  return figure(core::figure_neg(*sum));
}

// An absent text becomes the empty cell (monostate), not an empty string.
core::ReportCell optional_cell(const std::optional<std::string>& text) {
  if (!text) return std::monostate{};
  return *text;
}

}  // namespace zuvo::store
