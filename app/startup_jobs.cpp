// The ordered list of start-up jobs. The order is fixed: monthly charges first (enrolment and
// billing), then the session catch-up for every planned or open group, all in one write
// transaction (class groups: `catch_up_sessions`), then the pay accrual (instructor pay), which
// must see the sessions just generated. None of those subsystems is built yet, so the list is
// empty and a start runs no job.
#include "app/startup_jobs.h"

namespace zuvo::app {

std::span<const StartupJob> startup_jobs() {
  // {"monthly charges", ...}, {"session catch-up", catch_up_sessions}, {"pay accrual", ...}
  return {};
}

}  // namespace zuvo::app
