// A class group's status changes: the checks of the change, the monthly charges brought up to
// date before a group ends or is cancelled, the change itself in one transaction, and the group
// read back.
#include "store/class_groups/status.h"
#include "app/commands/class_groups/groups_view.h"
#include "app/commands/class_groups/registry.h"
#include "core/clock.h"
#include "store/enroll/monthly_charges.h"

namespace zuvo::app {
namespace {

Result<GroupDetail> set_group_status(Work& work, const std::string& id, const std::string& status,
                                     const std::optional<std::string>& reason) {
  const core::CalendarDate today = core::business_today();
  const core::SignedInUser& user = work.signed_in();
  auto change = store::prepare_group_status_change(work.conn(), id, status, reason, user.role, today);
  if (!change) return std::unexpected(change.error());
  // The charges committed here stay even when the change itself fails afterwards.
  if (store::needs_monthly_charges_first(*change)) {
    auto charged = store::generate_monthly_charges(work.store(), user.id, today);
    if (!charged) return std::unexpected(charged.error());
  }
  auto applied = work.write([&](store::WriteTx& tx) { return store::apply_group_status(tx, *change); });
  if (!applied) return std::unexpected(applied.error());
  return load_group_detail(work.conn(), id);
}

}  // namespace

std::vector<CommandEntry> group_status_commands() {
  return {
      declare({.name = "group_set_status", .check = Check::write(core::perm::groups_manage)}, set_group_status,
              arg::text("id"), arg::text("status"), arg::optional_text("reason")),
  };
}

}  // namespace zuvo::app
