// The journal in the database: posting an entry (numbered, its lines, its seal, each journaled),
// the posting-date guard that keeps postings off locked days (or rolls a job's posting forward),
// reading the lock history, and reading a posted entry back so it can be mirrored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/ledger.h"
#include "core/lock_state.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The refusal of a posting on a locked day (answered as period_locked at the command surface).
inline constexpr std::string_view kLockedDayMessage = "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.";
// A stored or given date that cannot be read.
inline constexpr std::string_view kBadDateMessage = "التاريخ غير صحيح.";

// The Domain error carrying the ledger error's English text.
StoreError ledger_error_to_store_error(const core::LedgerError& error);

// The effective business date (YYYY-MM-DD) a posting dated `date` may carry: the date itself
// when it is not locked; on a locked day the first unlocked day from the later of the date and
// the transaction's roll-forward date, or the locked-day refusal when there is none. A full
// timestamp text is read by its date part; an unreadable text is "bad business date {text}".
StoreResult<std::string> check_posting_date(WriteTx& tx, std::string_view date);

// The only way an entry enters the journal: the guard, then the entry (entry_no = largest + 1),
// its lines in order and its seal, each counted and journaled. Gives the entry_no.
StoreResult<std::int64_t> post_journal_entry(WriteTx& tx, const core::NewJournalEntry& entry, std::string_view date,
                                             const std::optional<std::string>& approval_id);

// The whole lock history; a stored date that cannot be read is "التاريخ غير صحيح.".
StoreResult<core::LockState> load_lock_state(Connection& conn);
StoreResult<bool> is_day_locked(Connection& conn, const core::CalendarDate& date);

// A posted entry read back as it was stored (its id, kind, memo and lines; no reverses_entry_id),
// re-validated: a line outside the chart is "unknown account", a bad kind the parser's text.
StoreResult<core::NewJournalEntry> load_journal_entry(Connection& conn, std::string_view entry_id);

}  // namespace zuvo::store
