// The hourly task's loop over the shell's runtime.
#include "app/hourly.h"

#include <string>

#include "app/app_state.h"
#include "app/dispatch/command_error.h"
#include "app/shell.h"
#include "core/clock.h"
#include "store/pay/accrual.h"

namespace zuvo::app {

HourlyJob hourly_job() { return store::run_accrual_job; }

void spawn_hourly_accrual(Shell& shell) {
  // A null pass means no task is started.
  if (HourlyJob job = hourly_job(); job != nullptr) spawn_hourly_task(shell, job, std::chrono::hours(1));
}

void spawn_hourly_task(Shell& shell, HourlyJob job, std::chrono::milliseconds period) {
  shell.spawn([&shell, job, period] {
    // The loop stops once `wait_for_ms` returns true, and every pass comes after a full wait, so
    // no pass runs at start-up.
    while (!shell.wait_for_ms(static_cast<long>(period.count()))) {
      AppState* state = shell.state();
      if (state == nullptr) continue;
      auto store = state->db.lock();
      // A missing state or a broken lock skips only this pass; the loop waits for the next period.
      if (!store) continue;
      auto ran = job(**store, core::business_today());
      // The lock is released before logging, so the log write happens outside it.
      store->release();
      if (!ran) log_line("hourly accrual skipped: " + ran.error().display());
    }
  });
}

}  // namespace zuvo::app
