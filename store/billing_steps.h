// The small steps every billing action is assembled from inside its write transaction: the money
// overflow refusal, the transaction's own business date, posting an entry built from lines,
// posting the mirror of an earlier entry, reading stored dates and student names, and listing a
// student's open dues oldest first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/dues.h"
#include "core/ledger.h"
#include "core/money.h"
#include "store/connection.h"
#include "store/store_error.h"
#include "store/write_tx.h"

namespace zuvo::store {

// The Domain refusal "money overflow".
StoreError money_overflow_error();
// The amount, or the money overflow refusal.
StoreResult<core::Dirhams> money_checked(core::MoneyResult<core::Dirhams> amount);

// The business date of the transaction's own clock reading, so everything one action posts and
// stamps falls on the same day even when the action runs across midnight.
core::CalendarDate tx_business_date(const WriteTx& tx);

// A stored date (its first ten bytes) as a date; otherwise the Domain error "bad date {text}".
StoreResult<core::CalendarDate> parse_store_date(std::string_view text);

// The student's full name; a missing student is the engine's no-row error.
StoreResult<std::string> load_student_name(Connection& conn, std::string_view student_id);

// The student's open instalments with what each still owes, by due date and then id.
StoreResult<std::vector<core::OpenDue>> open_installments(Connection& conn, std::string_view student_id);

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
