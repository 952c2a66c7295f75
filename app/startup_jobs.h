// The catch-up jobs of the start-up hook: work that must be done before anyone uses the data
// (monthly charges, class sessions, pay accrual). Each runs with sole use of the Store, before
// any command, with the business date read just before it; a failure ends the start.
#pragma once

#include <span>
#include <string_view>

#include "core/calendar.h"
#include "store/store.h"
#include "store/store_error.h"

namespace zuvo::app {

struct StartupJob {
  std::string_view name;
  store::StoreResult<void> (*run)(store::Store& store, const core::CalendarDate& today);
};

// The jobs in the order they run. Each subsystem adds its entry to startup_jobs.cpp when it is built.
std::span<const StartupJob> startup_jobs();

// Runs `jobs` in order, each with the business date read just before it; stops at the first
// failure. Nobody is told of the jobs' commits before start-up ends, so each commit is not synced
// on its own: the connection is back at `synchronous = FULL`, with everything the jobs committed
// made durable by one sync, before this returns, whether the jobs succeeded, failed or threw.
store::StoreResult<void> run_startup_jobs(store::Store& store, std::span<const StartupJob> jobs);

}  // namespace zuvo::app
