// The reports about students' money: discounts, refunds, voided receipts, the ageing of dues, and
// unpaid months.
#pragma once

#include "core/report_table.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

StoreResult<core::ReportTable> build_discounts_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_refunds_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_voided_receipts_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_dues_ageing_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_unpaid_months_report(Connection& conn, const core::ReportParams& params);

}  // namespace zuvo::store
