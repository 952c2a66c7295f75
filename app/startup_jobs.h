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

}  // namespace zuvo::app
