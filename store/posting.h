// Posting the entries of billing actions inside their write transaction: an entry built from
// lines, and the mirror of an earlier entry, each on a day the period locks allow.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/ledger.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct PostedEntry {
  std::string id;
  std::string business_date;  // the date it was posted on (rolled forward by a job past locked days)
};

// Builds the entry under a new id (a ledger refusal becomes its Domain text) and posts it on
// `date` under the period-lock guard.
StoreResult<PostedEntry> post_entry(WriteTx& tx, core::EntryKind kind, std::string memo_ar,
                                    std::vector<core::JournalLine> lines, const core::CalendarDate& date,
                                    const std::optional<std::string>& approval_id);

// Posts, on `date`, the mirror of a posted entry (same lines, sides exchanged, kind reversal).
StoreResult<PostedEntry> post_reversal(WriteTx& tx, std::string_view reversed_entry_id, std::string memo_ar,
                                       const core::CalendarDate& date, const std::optional<std::string>& approval_id);

}  // namespace zuvo::store
