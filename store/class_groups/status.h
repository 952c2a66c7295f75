// Moving a class group through its statuses: the checks of a requested change (a known status,
// an existing group, the transition table, a manager and a reason to reopen a finished group), and
// the change itself inside the caller's transaction: the group row, its future scheduled sessions
// deleted (completed) or cancelled (cancelled), and on opening its sessions generated — after, on a
// reopening, its students' monthly billing frozen and fixed monthly pay paused for the months it
// stood finished — then the activity row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/group_rules.h"
#include "core/permissions.h"
#include "core/scheduling.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

inline constexpr std::string_view kUnknownStatusMessage = "الحالة غير معروفة.";
inline constexpr std::string_view kGroupNotFoundMessage = "لم يُعثر على المجموعة.";
// The reason written into the freezes of a reopened group's enrollments.
inline constexpr std::string_view kReopenFreezeReason = "المجموعة كانت منتهية";

struct GroupStatusChange {
  std::string group_id;
  core::GroupStatus to = core::GroupStatus::open;
  core::GroupStatus from = core::GroupStatus::planned;
  core::CalendarDate start_date;
  std::optional<core::CalendarDate> end_date;
  std::optional<std::string> reason;  // trimmed; none when absent or blank
  core::CalendarDate today;           // the business date the command read once
  std::vector<core::WeeklySlot> slots;
  std::string display_name;  // "course — group"
};

// The checks, in order, each a Domain refusal: the status text is exactly one of the four
// ("الحالة غير معروفة."); the group exists ("لم يُعثر على المجموعة.") and its stored row reads;
// the change is allowed by `check_status_change` for a user of `acting_role` — "اكتب سبب إعادة فتح
// المجموعة." carries the field "reason"; "إعادة فتح مجموعة منتهية تحتاج حساب المدير." is a refusal
// of the user (RefusalKind::forbidden). Then reads what the change needs.
StoreResult<GroupStatusChange> prepare_group_status_change(Connection& conn, std::string_view group_id,
                                                           std::string_view status,
                                                           const std::optional<std::string>& reason,
                                                           core::Role acting_role, const core::CalendarDate& today);

// A group that ends or is cancelled has its monthly charges brought up to date first, in their own
// transactions, before this change's transaction begins.
bool needs_monthly_charges_first(const GroupStatusChange& change);

// The change in the caller's transaction (its clock is "now" for the cut-off of today's sessions).
StoreResult<void> apply_group_status(WriteTx& tx, const GroupStatusChange& change);

}  // namespace zuvo::store
