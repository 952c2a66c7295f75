// The ordered list of start-up jobs. The order is fixed: monthly charges first (enrolment and
// billing), then the session catch-up for every planned or open group in one write transaction,
// then the pay accrual, which must see the sessions just generated.
#include "app/startup_jobs.h"

#include "core/clock.h"
#include "store/class_groups/sessions.h"
#include "store/database.h"
#include "store/enroll/monthly_charges.h"
#include "store/pay/accrual.h"

namespace zuvo::app {
namespace {

// Charges due at start are raised by nobody in particular: no acting user.
store::StoreResult<void> monthly_charges_at_start(store::Store& store, const core::CalendarDate& today) {
  auto charged = store::generate_monthly_charges(store, std::nullopt, today);
  if (!charged) return std::unexpected(charged.error());
  return {};
}

constexpr StartupJob kJobs[] = {
    {"monthly charges", monthly_charges_at_start},
    {"session catch-up", store::catch_up_sessions},
    {"pay accrual", store::run_accrual_job},
};

}  // namespace

std::span<const StartupJob> startup_jobs() { return kJobs; }

store::StoreResult<void> run_startup_jobs(store::Store& store, std::span<const StartupJob> jobs) {
  auto deferred = store::DeferredCommitSyncs::begin(store.conn);
  if (!deferred) return std::unexpected(deferred.error());
  for (const StartupJob& job : jobs) {
    if (auto ran = job.run(store, core::business_today()); !ran) {
      (void)deferred->end();  // what was committed before the failure stays, made durable
      return ran;
    }
  }
  return deferred->end();
}

}  // namespace zuvo::app
