// Begin, journaled writes with the hybrid clock, commit checks, and rollback on abandon.
#include "store/write_tx.h"

#include <utility>

#include "core/clock.h"
#include "core/ids.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"

namespace zuvo::store {
namespace {

// Gives the decimal text of `value` with leading zeros up to `width`; a longer number is left
// whole, e.g. 42 at width 4 gives "0042" and 123456 at width 4 gives "123456".
std::string zero_padded(std::uint64_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The error every journaled call and the commit return once `open()` is false; it is built as a
// binding error, not as a domain one.
StoreError closed_transaction() { return StoreError::sqlite(binding_error("the write transaction is no longer open")); }

}  // namespace

std::string_view journal_op_text(JournalOp op) {
  switch (op) {
    case JournalOp::Insert: return "insert";
    case JournalOp::Update: return "update";
    case JournalOp::Delete: return "delete";
    case JournalOp::Reverse: return "reverse";
    case JournalOp::Void: return "void";
    case JournalOp::Seal: return "seal";
  }
  // Reached only by a value outside the six enumerators, such as an integer cast to `JournalOp`;
  // it falls back to the first one's text.
  return "insert";
}

// Fixed widths keep the text's order the same as (last_ms, counter) for non-negative times below
// 10^13 and counters below 10^4, e.g. 1234, 3, "d1" gives "0000000001234-0003-d1".
std::string hlc_text(std::int64_t last_ms, std::uint32_t counter, std::string_view device_series) {
  // A negative time is negated as -(last_ms + 1) + 1 in unsigned arithmetic, so even the smallest
  // int64 does not overflow; -5 gives "-0000000000005".
  std::string out = last_ms < 0 ? "-" + zero_padded(static_cast<std::uint64_t>(-(last_ms + 1)) + 1, 13)
                                : zero_padded(static_cast<std::uint64_t>(last_ms), 13);
  out += '-' + zero_padded(counter, 4) + '-';
  out.append(device_series);
  return out;
}

// The timestamp text is formatted once here, so every row written in the transaction carries the
// same instant.
WriteTx::WriteTx(Store& store, std::int64_t now_ms)
    : tx_now_ms(now_ms), store_(&store), now_text_(core::format_timestamp(now_ms)) {}

// The source's `open_` becomes false, so its destructor does not roll back the transaction this
// object now owns.
WriteTx::WriteTx(WriteTx&& other) noexcept
    : tx_id(std::move(other.tx_id)),
      user_id(std::move(other.user_id)),
      roll_forward_date(other.roll_forward_date),
      tx_now_ms(other.tx_now_ms),
      writes(other.writes),
      journal_rows(other.journal_rows),
      store_(other.store_),
      now_text_(std::move(other.now_text_)),
      open_(std::exchange(other.open_, false)) {}

WriteTx::~WriteTx() { abandon(); }

Connection& WriteTx::conn() const { return store_->conn; }

const std::string& WriteTx::device_series() const { return store_->device_series; }

// Both must hold: `open_` covers commit and abandon by this code, `in_transaction()` covers the
// engine ending the transaction itself.
bool WriteTx::open() const { return open_ && store_->conn.in_transaction(); }

// Clearing `open_` first makes a second call do nothing; ROLLBACK runs only while the connection
// still has a transaction, and its result is ignored.
void WriteTx::abandon() {
  if (!open_) return;
  open_ = false;
  if (store_->conn.in_transaction()) (void)store_->conn.exec("ROLLBACK");
}

StoreResult<WriteTx> begin_write(Store& store, std::optional<std::string> user_id,
                                 std::optional<core::CalendarDate> roll_forward_date) {
  const std::int64_t now = core::now_ms();
  // BEGIN and COMMIT run as kept statements, like every other statement of a write: sqlite3_exec
  // would compile them again for every transaction.
  if (auto begun = store.conn.execute("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  // The object exists only after BEGIN succeeded, so no destructor can roll back a transaction
  // that was never begun.
  WriteTx tx(store, now);
  tx.tx_id = core::new_id();
  tx.user_id = std::move(user_id);
  tx.roll_forward_date = roll_forward_date;
  // Returning moves `tx` out; the move constructor clears the local's `open_`, so its destructor
  // leaves the transaction alone.
  return tx;
}

StoreResult<std::int64_t> exec_journaled(WriteTx& tx, std::string_view sql, Params params, std::string_view entity,
                                         std::string_view entity_id, JournalOp op, const Fields& fields) {
  if (!tx.open()) return std::unexpected(closed_transaction());
  auto changed = tx.conn().execute(sql, params);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 0) return 0;
  ++tx.writes;
  // The write is counted before the journal append, so a failed append leaves `writes` above
  // `journal_rows` and `commit_write` refuses.
  if (auto journaled = append_change_journal(tx, entity, entity_id, op, fields); !journaled) {
    return std::unexpected(journaled.error());
  }
  return *changed;
}

StoreResult<void> append_change_journal(WriteTx& tx, std::string_view entity, std::string_view entity_id, JournalOp op,
                                        const Fields& fields) {
  if (!tx.open()) return std::unexpected(closed_transaction());
  Store& store = tx.store();
  // The clock moves to the transaction's instant, or counts on when that instant is not later.
  if (store.hlc_last_ms < tx.tx_now_ms) {
    store.hlc_last_ms = tx.tx_now_ms;
    store.hlc_counter = 0;
  } else {
    ++store.hlc_counter;
  }
  auto inserted = tx.conn().execute(
      "INSERT INTO change_journal(hlc, device_series, user_id, entity, entity_id, op, fields, tx_id) VALUES "
      "(?1,?2,?3,?4,?5,?6,?7,?8)",
      {hlc_text(store.hlc_last_ms, store.hlc_counter, store.device_series), store.device_series, tx.user_id, entity,
       entity_id, journal_op_text(op), fields.json(), tx.tx_id});
  if (!inserted) return std::unexpected(inserted.error());
  // Counted only after the insert succeeded, so the count matches the rows actually in the
  // journal.
  ++tx.journal_rows;
  return {};
}

StoreResult<void> commit_write(WriteTx&& tx) {
  // Every failure path rolls back before returning, so the caller never holds a half-checked open
  // transaction.
  auto fail = [&tx](StoreError error) -> StoreResult<void> {
    tx.abandon();
    return std::unexpected(std::move(error));
  };
  if (!tx.open()) return fail(closed_transaction());
  if (tx.writes != tx.journal_rows) {
    return fail(domain_error(std::to_string(tx.writes) + " writes but " + std::to_string(tx.journal_rows) +
                             " change-journal rows"));
  }
  // Counts unsealed entries across the whole table, so an entry left unsealed by any earlier write
  // also blocks this commit.
  auto unsealed = tx.conn().query_int("SELECT count(*) FROM journal_entry WHERE sealed = 0");
  if (!unsealed) return fail(unsealed.error());
  if (*unsealed >= 1) return fail(domain_error("an unsealed journal entry was left open"));
  if (auto committed = tx.conn().execute("COMMIT"); !committed) return fail(committed.error());
  // Cleared only after COMMIT succeeded; a failed COMMIT goes through `fail` and is rolled back
  // instead.
  tx.open_ = false;
  return {};
}

StoreResult<std::int64_t> last_change_seq(Connection& conn) {
  // `coalesce` turns the NULL that `max` gives over an empty table into 0.
  return conn.query_int("SELECT coalesce(max(seq), 0) FROM change_journal");
}

}  // namespace zuvo::store
