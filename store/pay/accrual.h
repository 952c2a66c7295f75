// The pay accrual run: marks past scheduled sessions held and earns their session pay, earns the
// fixed monthly pay of open groups for every month begun, and earns the monthly salaries; all in
// one write transaction whose postings roll forward past locked days. Earnings are keyed by their
// event, so the run may be repeated at any time and never earns twice.
//
// Callers, each with sole use of the Store: the start-up hook after the monthly charges and the
// session catch-up (a failure is fatal), the hourly task (a failure is printed as "[zuvo] hourly
// accrual skipped: " and the error's text), and `instructor_save` after its own commit (a failure
// becomes the command's error, the save staying committed). All pass today's business date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct AccrualSummary {
  std::uint64_t sessions_held = 0;    // sessions turned held
  std::uint64_t earnings_posted = 0;  // session and fixed monthly earnings written
  std::uint64_t salaries_posted = 0;  // salary earnings written
};

// A past session still scheduled.
struct PastSession {
  std::string id;
  std::string group_id;
  std::string date;
  std::string start_time;
  std::string end_time;
  std::int64_t minutes = 1;  // at least 1
};

// The fixed monthly pay still to earn for one open group.
struct FixedPayDue {
  std::string group_id;
  std::string instructor_id;
  core::Dirhams amount;
  std::vector<core::CalendarDate> months;
};

// The whole run for `today`. Collects outside any transaction; with nothing due it returns zeros
// without beginning one.
StoreResult<AccrualSummary> run_accrual(Store& store, const core::CalendarDate& today);

// The run's one write transaction (no acting user, roll-forward date `today`).
StoreResult<AccrualSummary> write_accrual(Store& store, const std::vector<PastSession>& sessions,
                                          const std::vector<FixedPayDue>& fixed_pay, const core::CalendarDate& today);

// The group's pauses whose two dates read as dates, as (from, to), both inclusive.
StoreResult<std::vector<std::pair<core::CalendarDate, core::CalendarDate>>> load_group_pauses(
    Connection& conn, std::string_view group_id);

// run_accrual with its counts dropped: the shape of a start-up job and of the hourly pass.
StoreResult<void> run_accrual_job(Store& store, const core::CalendarDate& today);

}  // namespace zuvo::store
