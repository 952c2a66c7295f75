// The cash and income reports: the cash boxes and banks of one day, income and expenses of a
// period by account, the profit of each class group, expenses by expense account, and the income
// of extra fee items.
#pragma once

#include "core/report_table.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

StoreResult<core::ReportTable> build_daily_cash_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_income_expense_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_profit_by_group_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_expenses_by_category_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_fee_items_income_report(Connection& conn, const core::ReportParams& params);

}  // namespace zuvo::store
