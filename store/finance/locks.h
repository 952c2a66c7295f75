// Period locks and reopening: the append-only history (locks through a date, cash closes of one
// day, reopens of one day) ordered by one shared sequence, and the view the page shows of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// One more than the largest seq of period_lock, period_reopen and cash_close (1 when all are
// empty); read inside the write transaction that uses it.
StoreResult<std::int64_t> next_lock_seq(Connection& conn);

// kind "lock" (every day through the date) or "close" (the cash close of that one day).
StoreResult<void> insert_period_lock(WriteTx& tx, const std::optional<std::string>& locked_by,
                                     const core::CalendarDate& through, std::string_view kind);

struct ReopenEntry {
  std::string date;
  std::string reason;
  std::string by;           // the reopening user's full name, or empty
  std::string approved_by;  // the approving manager's full name, or empty
  std::string at;
};

struct PeriodLockView {
  std::optional<std::string> through_date;  // the largest through_date, absent when nothing is locked
  std::vector<ReopenEntry> reopened;        // newest first
};

StoreResult<PeriodLockView> period_lock_view(Connection& conn);

// Locks every day through `through` (not after `today`), in its own write transaction.
StoreResult<void> lock_period_through(WriteTx& tx, const core::CalendarDate& through, const core::CalendarDate& today);

// Reopens one locked day under a recorded approval, in its own write transaction.
StoreResult<void> reopen_period_day(WriteTx& tx, const core::CalendarDate& date, const std::string& reason,
                                    const std::string& approval_id);

}  // namespace zuvo::store
