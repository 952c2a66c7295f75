// The report engine's entry: the kind's builder, the ledger sums by fixed condition, and the
// steps the builders share.
#include "store/reports/reports.h"

#include "store/connection.h"
#include "store/reports/cash.h"
#include "store/reports/people.h"
#include "store/reports/students.h"
#include "store/students/students.h"

namespace zuvo::store {
namespace {

// One literal statement per condition; the bounds are ?1 (first day) and ?2 (last day), either
// open. A condition on account codes alone reads the accounts' day totals (ledger_account_day,
// kept by the engine as lines are posted): one row per day, however many lines the days had.
// The other conditions read lines: over a bounded span the span's entries come first through
// their date index and their lines after them, so a month costs the month's lines (the engine
// would otherwise start from the account code, the only index the condition names); an open
// span reads the account's lines through the code.
#define ZUVO_DAY_SUM(condition)                                                     \
  return "SELECT coalesce(sum(net_dh), 0) FROM ledger_account_day WHERE " condition \
         " AND (?1 IS NULL OR business_date >= ?1) AND (?2 IS NULL OR business_date <= ?2)"
#define ZUVO_LINE_SUM_OPEN(condition)                                                                   \
  "SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_line l JOIN journal_entry e ON e.id " \
  "= l.entry_id WHERE " condition                                                                       \
  " AND (?1 IS NULL OR e.business_date >= ?1) AND (?2 IS NULL OR e.business_date <= ?2)"
#define ZUVO_LINE_SUM_DAYS(condition)                                                                 \
  "SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_entry e CROSS JOIN journal_line l " \
  "WHERE l.entry_id = e.id AND e.business_date BETWEEN ?1 AND ?2 AND " condition
#define ZUVO_LINE_SUM(condition) \
  return bounded ? std::string_view(ZUVO_LINE_SUM_DAYS(condition)) : std::string_view(ZUVO_LINE_SUM_OPEN(condition))

std::string_view ledger_sum_sql(LedgerCondition condition, bool bounded) {
  switch (condition) {
    case LedgerCondition::cash_and_banks: ZUVO_DAY_SUM("account_code IN (1100, 1200)");
    case LedgerCondition::income_and_expenses: ZUVO_DAY_SUM("account_code >= 4000");
    case LedgerCondition::group_income:
      ZUVO_LINE_SUM("l.account_code IN (4100, 4150, 4200) AND l.group_id IS NOT NULL");
    case LedgerCondition::expenses: ZUVO_DAY_SUM("account_code >= 5000");
    case LedgerCondition::fee_items: ZUVO_DAY_SUM("account_code = 4200");
    case LedgerCondition::discounts: ZUVO_DAY_SUM("account_code = 4500");
    case LedgerCondition::credit_refund_cash: ZUVO_LINE_SUM("l.account_code IN (1100, 1200) AND e.kind = 'refund'");
    case LedgerCondition::refunds: ZUVO_DAY_SUM("account_code = 4600");
    case LedgerCondition::receivables: ZUVO_DAY_SUM("account_code = 1300");
    case LedgerCondition::advance_credit: ZUVO_DAY_SUM("account_code = 2200");
    case LedgerCondition::pay_owed: ZUVO_DAY_SUM("account_code = 2100");
  }
  ZUVO_DAY_SUM("0");
}

#undef ZUVO_DAY_SUM
#undef ZUVO_LINE_SUM
#undef ZUVO_LINE_SUM_DAYS
#undef ZUVO_LINE_SUM_OPEN

std::optional<std::string> date_text(const std::optional<core::CalendarDate>& date) {
  if (!date) return std::nullopt;
  return core::format_date(*date);
}

}  // namespace

StoreResult<std::int64_t> ledger_sum(Connection& conn, LedgerCondition condition,
                                     const std::optional<core::CalendarDate>& from,
                                     const std::optional<core::CalendarDate>& to) {
  auto sum =
      conn.query_int(ledger_sum_sql(condition, from.has_value() && to.has_value()), {date_text(from), date_text(to)});
  if (!sum) return std::unexpected(money_overflow_or(sum.error()));
  return *sum;
}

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
  return std::unexpected(StoreError::sqlite(binding_error("unknown report kind")));
}

}  // namespace zuvo::store
