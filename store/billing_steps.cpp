// Shared billing steps: overflow, the transaction's date, posting and mirroring entries, stored
// dates, student names and open dues.
#include "store/billing_steps.h"

#include "core/ids.h"
#include "store/ledger.h"
#include "store/students.h"

namespace zuvo::store {
namespace {

// The guard gives the effective day first (the same day, or a job's first unlocked day), so the
// caller learns where the entry landed; posting on that day passes the guard unchanged.
StoreResult<PostedEntry> post_built(WriteTx& tx, const core::NewJournalEntry& entry, const core::CalendarDate& date,
                                    const std::optional<std::string>& approval_id) {
  // check_posting_date gives the day text the entry will actually use; posting on that day then
  // passes the guard unchanged.
  auto effective = check_posting_date(tx, core::format_date(date));
  if (!effective) return std::unexpected(effective.error());
  if (auto posted = post_journal_entry(tx, entry, *effective, approval_id); !posted) {
    return std::unexpected(posted.error());
  }
  // The id comes from the built entry; business_date is the effective day, which may be later than
  // `date`.
  return PostedEntry{entry.id, std::move(*effective)};
}

}  // namespace

StoreError money_overflow_error() { return domain_error(core::kMoneyOverflowText); }

// Any failure of the money result, whatever its kind, becomes the single overflow refusal.
StoreResult<core::Dirhams> money_checked(core::MoneyResult<core::Dirhams> amount) {
  if (!amount) return std::unexpected(money_overflow_error());
  return *amount;
}

// Derived from the transaction's stored clock reading, not a fresh one, so repeated calls in one
// transaction agree.
core::CalendarDate tx_business_date(const WriteTx& tx) { return core::business_date(tx.tx_now_ms); }

StoreResult<core::CalendarDate> parse_store_date(std::string_view text) {
  // Only the first ten bytes are parsed, so a stored timestamp with a time part is read by its
  // date; shorter text is parsed whole, and the error quotes the full original text.
  auto date = core::parse_date(text.substr(0, 10));
  if (!date) return std::unexpected(domain_error("bad date " + std::string(text)));
  return *date;
}

StoreResult<std::string> load_student_name(Connection& conn, std::string_view student_id) {
  auto name =
      conn.query_one("SELECT full_name FROM student WHERE id = ?1", {student_id}, [](Row& row) { return row.text(0); });
  if (!name) return std::unexpected(name.error());
  // A missing student becomes a binding error "query returned no rows", not a Domain refusal.
  if (!*name) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));
  return std::move(**name);
}

StoreResult<std::vector<core::OpenDue>> open_installments(Connection& conn, std::string_view student_id) {
  struct Stored {
    std::string id;
    std::string due_date;
    core::Dirhams open;
    std::string label;
  };
  // Only instalments still owing are listed, so each open amount (amount_dh - paid_dh) is
  // positive; the instalment id breaks ties between equal due dates.
  auto rows = conn.query(
      "SELECT k.installment_id, k.due_date, k.amount_dh - k.paid_dh, i.label_ar FROM installment_paid k "
      "JOIN installment i ON i.id = k.installment_id "
      "WHERE k.student_id = ?1 AND k.amount_dh > k.paid_dh ORDER BY k.due_date, k.installment_id",
      {student_id}, [](Row& row) {
        return Stored{row.text(0), row.text(1), row.dirhams(2), row.text(3)};
      });
  if (!rows) return std::unexpected(money_overflow_or(rows.error()));
  std::vector<core::OpenDue> dues;
  dues.reserve(rows->size());
  for (Stored& stored : *rows) {
    // A single unreadable due date fails the whole list rather than being skipped.
    auto due = parse_store_date(stored.due_date);
    if (!due) return std::unexpected(due.error());
    dues.push_back(core::OpenDue{std::move(stored.id), *due, stored.open, std::move(stored.label)});
  }
  return dues;
}

StoreResult<PostedEntry> post_entry(WriteTx& tx, core::EntryKind kind, std::string memo_ar,
                                    std::vector<core::JournalLine> lines, const core::CalendarDate& date,
                                    const std::optional<std::string>& approval_id) {
  // Each built entry gets a fresh id here.
  auto entry = core::build_journal_entry(core::new_id(), kind, std::move(memo_ar), std::move(lines), std::nullopt);
  // A ledger refusal is turned into its store error before any posting is tried.
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  return post_built(tx, *entry, date, approval_id);
}

StoreResult<PostedEntry> post_reversal(WriteTx& tx, std::string_view reversed_entry_id, std::string memo_ar,
                                       const core::CalendarDate& date, const std::optional<std::string>& approval_id) {
  // Read through the transaction's own connection, so an entry written earlier in this transaction
  // is found.
  auto original = load_journal_entry(tx.conn(), reversed_entry_id);
  if (!original) return std::unexpected(original.error());
  // The mirror gets a new id and the given memo, then goes through the same period-lock guard as
  // any new entry.
  return post_built(tx, core::mirror_entry_lines(*original, core::new_id(), std::move(memo_ar)), date, approval_id);
}

}  // namespace zuvo::store
