// The report engine: the request's parameters as the page sends them, the ledger sums that the
// reports hold their figures against (one fixed statement per condition, chosen by an enum), and
// `build_report`, which hands a checked request to the builder of its kind. Reports only read:
// plain statements on the connection under the `db` lock the caller holds, no transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/calendar.h"
#include "core/report_table.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The `params` argument of report_run and report_export: four optional texts (an empty text
// counts as absent); the command parses the dates.
struct ReportParamsIn {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> date;
  std::optional<std::string> group_id;
};

// The journal lines a ledger sum takes (l is the line, e its entry).
enum class LedgerCondition {
  cash_and_banks,       // l.account_code IN (1100, 1200)
  income_and_expenses,  // l.account_code >= 4000
  group_income,         // l.account_code IN (4100, 4150, 4200) AND l.group_id IS NOT NULL
  expenses,             // l.account_code >= 5000
  fee_items,            // l.account_code = 4200
  discounts,            // l.account_code = 4500
  credit_refund_cash,   // l.account_code IN (1100, 1200) AND e.kind = 'refund'
  refunds,              // l.account_code = 4600
  receivables,          // l.account_code = 1300
  advance_credit,       // l.account_code = 2200
  pay_owed,             // l.account_code = 2100
};

// Debit minus credit of the lines that meet the condition, over entries dated from `from` to
// `to` (both included; an absent bound leaves that side open); 0 when none.
StoreResult<std::int64_t> ledger_sum(Connection& conn, LedgerCondition condition,
                                     const std::optional<core::CalendarDate>& from,
                                     const std::optional<core::CalendarDate>& to);

// The report of `kind` for a checked request. Any failure (a statement, a row that does not read,
// a figure beyond 64 bits as "money overflow") ends it with no table.
StoreResult<core::ReportTable> build_report(Connection& conn, core::ReportKind kind, const core::ReportParams& params);

}  // namespace zuvo::store
