// Inside the report engine, the small steps every report builder shares: collecting rows through
// the strict readers, checked figures and totals, and cells of optional texts. Every builder
// resolves its period, makes its table, reads, fills rows, totals and notes, and returns it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/report_table.h"
#include "store/reports/reports.h"
#include "store/reports/rows.h"

namespace zuvo::store {

// The records of one report statement, or the failure that ends the report.
template <class R>
StoreResult<std::vector<R>> report_rows(Connection& conn, std::string_view sql, Params params,
                                        RowRead<R> (*reader)(const Row&)) {
  auto rows = collect_report_rows(conn, sql, params, reader);
  if (!rows) return std::unexpected(row_read_store_error(rows.error()));
  return std::move(*rows);
}

// A checked figure, or the money overflow refusal.
StoreResult<std::int64_t> figure(core::MoneyResult<std::int64_t> value);
StoreResult<void> set_totals(core::ReportTable& table, std::initializer_list<std::string_view> keys);
// The ledger sum, negated (for credit-side figures), with the negation checked.
StoreResult<std::int64_t> negated_ledger_sum(Connection& conn, LedgerCondition condition,
                                             const std::optional<core::CalendarDate>& from,
                                             const std::optional<core::CalendarDate>& to);

// A cell of a text that may be absent (null when absent).
core::ReportCell optional_cell(const std::optional<std::string>& text);

}  // namespace zuvo::store
