// The dated class sessions of a group: generating the missing ones from its weekly slots up to its
// horizon, replacing its scheduled sessions from today on when its schedule changes, and the
// start-up job that brings every planned or open group up to its horizon. Only `scheduled` rows
// are ever deleted; held and cancelled ones stay and block a new session at their date and start.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/scheduling.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// Inserts the meetings of every day from `from` to `to` (inclusive) that have no session yet at
// their date and start time (whatever its status), in date then start order, each journaled
// (entity "session", fields {date, group_id, start}). Gives how many were inserted.
StoreResult<std::uint64_t> generate_sessions(WriteTx& tx, std::string_view group_id, const core::CalendarDate& from,
                                             const core::CalendarDate& to, const std::vector<core::WeeklySlot>& slots);

// The group's start date when it has no session row at all, else the later of it and today.
StoreResult<core::CalendarDate> generation_start_date(Connection& conn, std::string_view group_id,
                                                      const core::CalendarDate& start_date,
                                                      const core::CalendarDate& today);

// After a schedule change: deletes the group's scheduled sessions dated today or later, then
// generates the new slots' sessions from `generation_start_date` (decided before deleting) to the
// horizon. Gives how many were inserted.
StoreResult<std::uint64_t> regenerate_sessions(WriteTx& tx, std::string_view group_id,
                                               const core::CalendarDate& start_date,
                                               const std::optional<core::CalendarDate>& end_date,
                                               const std::vector<core::WeeklySlot>& slots,
                                               const core::CalendarDate& today);

// Start-up job: every planned or open group whose last session is before its horizon gets its
// missing sessions, all in one transaction with no acting user and no activity row. Groups are
// decided outside any transaction; when none needs work no transaction is opened. A group whose
// start date is unreadable is skipped; an unreadable end date counts as none.
StoreResult<void> catch_up_sessions(Store& store, const core::CalendarDate& today);

}  // namespace zuvo::store
