// Posting, the posting-date guard, the lock history and reading entries back.
#include "store/ledger.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/accounts.h"
#include "core/ids.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Reads the date part of a stored text, so a stored timestamp also parses; unreadable text gives
// the Domain error kBadDateMessage.
StoreResult<core::CalendarDate> parse_stored_date(std::string_view text) {
  auto date = core::parse_date(core::date_part(text));
  if (!date) return std::unexpected(domain_error(kBadDateMessage));
  return *date;
}

// Counts the write just made and appends its change-journal row.
StoreResult<void> journal_write(WriteTx& tx, std::string_view entity, std::string_view entity_id, JournalOp op,
                                const Fields& fields) {
  // Each change-journal row goes with exactly one counted write.
  tx.writes += 1;
  return append_change_journal(tx, entity, entity_id, op, fields);
}

StoreResult<void> insert_line(WriteTx& tx, const std::string& entry_id, std::int64_t line_no,
                              const core::JournalLine& line) {
  // Each line gets a fresh id of its own, apart from the entry's id.
  std::string line_id = core::new_id();
  auto inserted = tx.conn().execute(
      "INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh, student_id, instructor_id, "
      "group_id, money_account_id, fee_item_id, expense_category_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
      {line_id, entry_id, line_no, static_cast<std::int64_t>(line.account), line.debit_dh, line.credit_dh,
       line.student_id, line.instructor_id, line.group_id, line.money_account_id, line.fee_item_id,
       line.expense_category_id});
  if (!inserted) return std::unexpected(inserted.error());
  // The line's journal row records only its account, amounts and entry id. Fields sorts the keys
  // when the row is written, whatever order they are given in here.
  return journal_write(tx, "journal_line", line_id, JournalOp::Insert,
                       Fields{{"account", line.account},
                              {"credit_dh", line.credit_dh},
                              {"debit_dh", line.debit_dh},
                              {"entry_id", entry_id}});
}

}  // namespace

// Only the error's text is kept; it becomes a Domain error.
StoreError ledger_error_to_store_error(const core::LedgerError& error) { return domain_error(error.text()); }

StoreResult<std::string> check_posting_date(WriteTx& tx, std::string_view date) {
  auto parsed = core::parse_date(core::date_part(date));
  if (!parsed) return std::unexpected(domain_error("bad business date " + std::string(date)));
  // Reformatting gives one canonical text per day, so the text comparison with the stored lock
  // date below follows date order.
  std::string canonical = core::format_date(*parsed);

  // max() over an empty table still gives one row holding NULL, which is why the result is
  // unwrapped three times below.
  auto locked_through =
      tx.conn().query_one("SELECT max(through_date) FROM period_lock", {}, [](Row& row) { return row.opt_text(0); });
  if (!locked_through) return std::unexpected(locked_through.error());
  // Fast path: with no lock at all, or a date after the latest through date, the day cannot be
  // locked, and the lock history is not loaded.
  if (!*locked_through || !**locked_through || canonical > ***locked_through) return canonical;

  // On or before the latest lock, a reopen may have freed the day, so the whole history decides.
  auto state = load_lock_state(tx.conn());
  if (!state) return std::unexpected(state.error());
  if (!core::is_locked(*state, *parsed)) return canonical;
  if (!tx.roll_forward_date) return std::unexpected(locked_day_error(kLockedDayMessage));
  // Searches from the later of the two dates: if the date is locked and the roll-forward date is
  // after it, the search starts at the roll-forward date.
  core::CalendarDate start = std::max(*parsed, *tx.roll_forward_date);
  return core::format_date(core::next_unlocked_day(*state, start));
}

StoreResult<std::int64_t> post_journal_entry(WriteTx& tx, const core::NewJournalEntry& entry, std::string_view date,
                                             const std::optional<std::string>& approval_id) {
  // The guard runs first, so a refused date writes nothing.
  auto effective = check_posting_date(tx, date);
  if (!effective) return std::unexpected(effective.error());
  // Numbers follow the largest entry_no so far; the first entry in an empty journal gets 1.
  auto entry_no = tx.conn().query_int("SELECT coalesce(max(entry_no), 0) + 1 FROM journal_entry");
  if (!entry_no) return std::unexpected(entry_no.error());

  std::string_view kind = core::entry_kind_text(entry.kind);
  auto inserted = tx.conn().execute(
      "INSERT INTO journal_entry(id, entry_no, business_date, kind, memo_ar, reverses_entry_id, approval_id, "
      "created_by, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
      {entry.id, *entry_no, *effective, kind, entry.memo_ar, entry.reverses_entry_id, approval_id, tx.user_id,
       tx.now_text()});
  if (!inserted) return std::unexpected(inserted.error());
  // An entry that reverses another is journaled as Reverse, not Insert.
  JournalOp op = entry.reverses_entry_id ? JournalOp::Reverse : JournalOp::Insert;
  auto head = journal_write(tx, "journal_entry", entry.id, op,
                            Fields{{"business_date", *effective}, {"entry_no", *entry_no}, {"kind", kind}});
  if (!head) return std::unexpected(head.error());

  std::int64_t line_no = 0;
  for (const core::JournalLine& line : entry.lines) {
    auto written = insert_line(tx, entry.id, ++line_no, line);
    if (!written) return std::unexpected(written.error());
  }

  // The database checks the two lines and the balance here.
  auto sealed = tx.conn().execute("UPDATE journal_entry SET sealed = 1 WHERE id = ?1", {entry.id});
  // Every line must be inserted before this update, because the database checks the entry when it
  // is sealed.
  if (!sealed) return std::unexpected(sealed.error());
  // The seal's journal row carries no fields; its text is {}.
  auto seal = journal_write(tx, "journal_entry", entry.id, JournalOp::Seal, Fields{});
  if (!seal) return std::unexpected(seal.error());
  return *entry_no;
}

// Keeps each lock and reopen with its seq and parsed date; core::is_locked works out which ones
// apply.
StoreResult<core::LockState> load_lock_state(Connection& conn) {
  struct RawLock {
    std::int64_t seq;
    std::string through;
    std::string kind;
  };
  struct RawReopen {
    std::int64_t seq;
    std::string date;
  };
  auto locks = conn.query("SELECT seq, through_date, kind FROM period_lock", {}, [](Row& row) {
    return RawLock{row.i64(0), row.text(1), row.text(2)};
  });
  if (!locks) return std::unexpected(locks.error());
  auto reopens = conn.query("SELECT seq, date FROM period_reopen", {}, [](Row& row) {
    return RawReopen{row.i64(0), row.text(1)};
  });
  if (!reopens) return std::unexpected(reopens.error());

  core::LockState state;
  for (const RawLock& raw : *locks) {
    auto through = parse_stored_date(raw.through);
    if (!through) return std::unexpected(through.error());
    // Only the kind "close" sets the flag; any other kind clears it.
    state.locks.push_back(core::LockRow{raw.seq, *through, raw.kind == "close"});
  }
  for (const RawReopen& raw : *reopens) {
    auto date = parse_stored_date(raw.date);
    if (!date) return std::unexpected(date.error());
    state.reopens.push_back(core::ReopenRow{raw.seq, *date});
  }
  return state;
}

// Loads the whole lock history on every call.
StoreResult<bool> is_day_locked(Connection& conn, const core::CalendarDate& date) {
  auto state = load_lock_state(conn);
  if (!state) return std::unexpected(state.error());
  return core::is_locked(*state, date);
}

StoreResult<core::NewJournalEntry> load_journal_entry(Connection& conn, std::string_view entry_id) {
  struct Head {
    std::string kind;
    std::string memo;
  };
  auto head = conn.query_one("SELECT kind, memo_ar FROM journal_entry WHERE id = ?1", {entry_id}, [](Row& row) {
    return Head{row.text(0), row.text(1)};
  });
  if (!head) return std::unexpected(head.error());
  // A missing entry is reported as an engine-side binding error, not as a Domain error.
  if (!*head) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));

  struct StoredLine {
    std::int64_t account;
    core::JournalLine line;
  };
  auto lines = conn.query(
      "SELECT account_code, debit_dh, credit_dh, student_id, instructor_id, group_id, money_account_id, fee_item_id, "
      "expense_category_id FROM journal_line WHERE entry_id = ?1 ORDER BY line_no",
      {entry_id}, [](Row& row) {
        // The account is read as a 64-bit number so its range can be checked before it is narrowed
        // to 16 bits.
        StoredLine stored{row.i64(0), {}};
        stored.line.debit_dh = row.dirhams(1);
        stored.line.credit_dh = row.dirhams(2);
        stored.line.student_id = row.opt_text(3);
        stored.line.instructor_id = row.opt_text(4);
        stored.line.group_id = row.opt_text(5);
        stored.line.money_account_id = row.opt_text(6);
        stored.line.fee_item_id = row.opt_text(7);
        stored.line.expense_category_id = row.opt_text(8);
        return stored;
      });
  if (!lines) return std::unexpected(lines.error());

  std::vector<core::JournalLine> entry_lines;
  for (const StoredLine& stored : *lines) {
    if (stored.account < 0 || stored.account > 0xFFFF) {
      return std::unexpected(StoreError::sqlite(binding_error("account_code out of range")));
    }
  }
  for (StoredLine& stored : *lines) {
    if (!core::is_chart_code(stored.account)) return std::unexpected(domain_error("unknown account"));
    core::JournalLine line = std::move(stored.line);
    line.account = static_cast<std::uint16_t>(stored.account);
    // Only one side is kept: a positive debit zeroes the credit; otherwise the debit is zeroed and
    // the credit stays.
    if (line.debit_dh.is_positive()) {
      line.credit_dh = core::kZeroDirhams;
    } else {
      line.debit_dh = core::kZeroDirhams;
    }
    entry_lines.push_back(std::move(line));
  }
  // The kind is parsed only after the lines, so a line error is reported before a bad kind.
  auto kind = core::parse_entry_kind((*head)->kind);
  if (!kind) return std::unexpected(domain_error(kind.error()));
  // No reverses_entry_id is passed; build_journal_entry validates the entry again, and its error
  // becomes a Domain error.
  auto built =
      core::build_journal_entry(std::string(entry_id), *kind, (*head)->memo, std::move(entry_lines), std::nullopt);
  if (!built) return std::unexpected(ledger_error_to_store_error(built.error()));
  return std::move(*built);
}

}  // namespace zuvo::store
