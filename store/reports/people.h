// The reports about people: enrollments, what instructors are owed, and the balances of everyone paid.
#pragma once

#include "core/report_table.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

StoreResult<core::ReportTable> build_enrollments_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_instructor_dues_report(Connection& conn, const core::ReportParams& params);
StoreResult<core::ReportTable> build_balances_report(Connection& conn, const core::ReportParams& params);

}  // namespace zuvo::store
