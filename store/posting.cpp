// Posting built and mirrored entries on the day the period locks allow.
#include "store/posting.h"

#include "core/ids.h"
#include "store/connection.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The guard gives the effective day first (the same day, or a job's first unlocked day), so the
// caller learns where the entry landed; posting on that day passes the guard unchanged.
StoreResult<PostedEntry> post_built(WriteTx& tx, const core::NewJournalEntry& entry, const core::CalendarDate& date,
                                    const std::optional<std::string>& approval_id) {
  auto effective = check_posting_date(tx, core::format_date(date));
  if (!effective) return std::unexpected(effective.error());
  if (auto posted = post_journal_entry(tx, entry, *effective, approval_id); !posted) {
    return std::unexpected(posted.error());
  }
  return PostedEntry{entry.id, std::move(*effective)};
}

}  // namespace

StoreResult<PostedEntry> post_entry(WriteTx& tx, core::EntryKind kind, std::string memo_ar,
                                    std::vector<core::JournalLine> lines, const core::CalendarDate& date,
                                    const std::optional<std::string>& approval_id) {
  auto entry = core::build_journal_entry(core::new_id(), kind, std::move(memo_ar), std::move(lines), std::nullopt);
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  return post_built(tx, *entry, date, approval_id);
}

StoreResult<PostedEntry> post_reversal(WriteTx& tx, std::string_view reversed_entry_id, std::string memo_ar,
                                       const core::CalendarDate& date, const std::optional<std::string>& approval_id) {
  auto original = load_journal_entry(tx.conn(), reversed_entry_id);
  if (!original) return std::unexpected(original.error());
  return post_built(tx, core::mirror_entry_lines(*original, core::new_id(), std::move(memo_ar)), date, approval_id);
}

}  // namespace zuvo::store
