// Period locks: what is locked, locking through a day, and reopening one under approval.
#include "app/commands/finance/registry.h"
#include "core/clock.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

// The caller chooses the error mapping: the plain mapping for a read, and finance_error after a
// lock or reopen write.
Result<store::PeriodLockView> lock_view(store::Connection& conn, ErrorMap errors) {
  auto view = store::period_lock_view(conn);
  if (!view) return std::unexpected(errors(view.error()));
  return std::move(*view);
}

Result<store::PeriodLockView> get_locks(Work& work) { return lock_view(work.conn(), store_error_to_command_error); }

// Today's business date is read before the write and passed to the store along with the through
// date; the lock view is then read back.
Result<store::PeriodLockView> lock_through(Work& work, const core::CalendarDate& through) {
  const core::CalendarDate today = core::business_today();
  auto locked = work.write([&](store::WriteTx& tx) { return store::lock_period_through(tx, through, today); });
  if (!locked) return std::unexpected(locked.error());
  return lock_view(work.conn(), finance_error);
}

// The fixed text is replaced only by a reason that is non-empty after trimming. work.approval_id()
// is dereferenced unchecked, so the approval check must have set it before this body runs.
Result<store::PeriodLockView> reopen_day(Work& work, const core::CalendarDate& date,
                                         const std::optional<ApprovalIn>& approval) {
  std::string reason = "إعادة فتح بواسطة المدير";
  if (approval && !core::trim(approval->reason).empty()) reason = std::string(core::trim(approval->reason));
  auto reopened =
      work.write([&](store::WriteTx& tx) { return store::reopen_period_day(tx, date, reason, *work.approval_id()); });
  if (!reopened) return std::unexpected(reopened.error());
  return lock_view(work.conn(), finance_error);
}

}  // namespace

// Reading the locks needs only a signed-in user. Locking needs period_lock, and reopening goes
// through the approval check with its own action key.
std::vector<CommandEntry> period_lock_commands() {
  return {
      declare({.name = "period_lock_get", .check = Check::signed_in()}, get_locks),
      declare({.name = "period_lock_through", .check = Check::write(perm::period_lock), .errors = finance_error},
              lock_through, arg::date("through")),
      declare({.name = "period_reopen",
               .check = Check::approval(perm::period_reopen, "period.reopen", "إعادة فتح يوم مقفل تحتاج موافقة المدير.")
                            .key_first(),
               .errors = finance_error},
              reopen_day, arg::date("date"), arg::approval()),
  };
}

}  // namespace zuvo::app
