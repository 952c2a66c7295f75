// The hourly background task: every hour, under the `db` lock, one pass of the pay accrual for
// that moment's business date; a failed pass is reported on standard error and the next one
// comes an hour later. The pass itself is instructor pay's accrual.
#pragma once

#include <chrono>

#include "core/calendar.h"
#include "store/store.h"
#include "store/store_error.h"

namespace zuvo::app {

class Shell;

using HourlyJob = store::StoreResult<void> (*)(store::Store& store, const core::CalendarDate& today);

// The pass the hourly task runs.
HourlyJob hourly_job();

// Starts the hourly task on the shell's runtime when there is a pass to run, and returns at once.
void spawn_hourly_accrual(Shell& shell);

// The task with its pass and period: waits, then runs one pass, for as long as the shell runs.
// A broken `db` lock makes a pass a silent no-op.
void spawn_hourly_task(Shell& shell, HourlyJob job, std::chrono::milliseconds period);

}  // namespace zuvo::app
